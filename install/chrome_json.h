#pragma once
#include <json/json.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Containers nested deeper than this are refused, the outermost counting as one.
inline constexpr int CHROME_JSON_MAX_DEPTH = 199;

// JSON read as Chrome reads a native-messaging manifest, so that the host
// writes and keeps only manifests Chrome will read: the JSON grammar for
// numbers and literals; one optional leading byte-order mark; comments ("//"
// to the next line feed, "/* */" whose opening star may also close it, any
// bytes inside) wherever blanks may be; no trailing commas; well-formed UTF-8
// in strings; escapes that make valid text ("\uXXXX" surrogates only in
// pairs, and "\xHH" for U+0000 to U+00FF besides JSON's own); raw line feeds
// and carriage returns inside strings but no other control character;
// numbers that fit a double (smaller ones become 0); repeated member names
// with the last one kept. Nothing when the text is not such JSON; never
// throws.
// With `maxItems`, text holding more values and member names is refused too,
// before its tree costs a hundred bytes for each.
std::optional<Json::Value> ParseChromeJson(const std::string& text, size_t maxItems = SIZE_MAX);
