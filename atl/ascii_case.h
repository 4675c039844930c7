#pragma once
#include <string>

// Whether `part` stands in `text` at `at`, letters compared without their
// ASCII case (as file names are compared).
bool StartsWithIgnoringAsciiCase(const std::wstring& text, size_t at, const std::wstring& part);
bool EqualsIgnoringAsciiCase(const std::wstring& a, const std::wstring& b);
