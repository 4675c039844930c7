#pragma once
#include <json/json.h>

#include <string>

// JSON text as the tools read and write it in frames.

// Reads `text` into `value`; false when it is not JSON.
bool ParseJsonText(const std::string& text, Json::Value& value);

// `text` read as JSON, or null when it is not.
Json::Value JsonOrNull(const std::string& text);

// `value` on one line. Characters outside ASCII are written as UTF-8 when
// `utf8`, else as \u escapes.
std::string CompactJson(const Json::Value& value, bool utf8 = false);
