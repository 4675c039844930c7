#pragma once
#include <string>

// Decodes base64 text with the standard alphabet. Every byte outside the
// alphabet ("=", line breaks, blanks, "-", "_") is skipped wherever it stands,
// so "=" does not end the text; n counted characters give floor(6n/8) bytes
// (a partly filled last byte is dropped).
std::string DecodeBase64(const std::string& text);
