#pragma once
#include <json/json.h>

#include <cstdint>
#include <optional>
#include <string>

// Reading members of a received message. A member of the wrong JSON type
// counts as absent, so nothing the extension sends can raise a conversion
// error. A root that is not an object has no members.

bool HasMember(const Json::Value& message, const char* name);
std::optional<std::string> StringMember(const Json::Value& message, const char* name);
// The JSON library's integer conversion, without its exception: a number
// within the 32-bit signed range (a fraction truncated toward zero), true and
// false as 1 and 0, null as 0. Strings, arrays, objects and numbers out of
// range have no integer value.
std::optional<int32_t> Int32Value(const Json::Value& value);
// The member's Int32Value; `fallback` when it is absent or has none.
int32_t Int32Member(const Json::Value& message, const char* name, int32_t fallback);
// A size in pixels: a number truncated toward zero, or a boolean as 1 or 0,
// when the result is within the 32-bit signed range; anything else gives
// `fallback`.
int32_t PixelMember(const Json::Value& message, const char* name, int32_t fallback);
// The boolean conversion of a number, boolean or null; other types give `fallback`.
bool BoolValue(const Json::Value& value, bool fallback);
// The message's "type", when it is a string.
std::optional<std::string> MessageType(const Json::Value& message);
