#pragma once
#include <string>

// UTF-8 as wide text without the system's help, for pure code: UTF-16 where
// wchar_t has 16 bits, code points where it has 32. A malformed sequence
// becomes U+FFFD, as the UTF-8 code page does.
std::wstring WidenUtf8(const std::string& text);
