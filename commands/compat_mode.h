#pragma once
#include <json/json.h>

#include <cstdint>
#include <optional>

// The emulation mode a "SET_COMPAT_MODE" message asks for: its "newMode", 0
// when absent. A "newMode" that is not an integral number within the 32-bit
// signed range asks for nothing, so a stored mode is not lost to a bad message.
std::optional<int32_t> RequestedCompatMode(const Json::Value& message);
