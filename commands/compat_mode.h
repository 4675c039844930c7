#pragma once
#include <json/json.h>

#include <cstdint>
#include <optional>

// The emulation mode a "SET_COMPAT_MODE" message asks for: its "newMode" as
// an integer, 0 when absent. A "newMode" without an integer value (a string,
// an array, an object, a number out of range) asks for nothing, so a stored
// mode is not lost to a bad message.
std::optional<int32_t> RequestedCompatMode(const Json::Value& message);
