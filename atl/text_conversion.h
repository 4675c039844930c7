#pragma once
#include <string>

// UTF-8 <-> UTF-16 with the UTF-8 code page both ways.
std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);
