#pragma once
#include <string>

// Text as the host handles it: UTF-8 on the wire and in files, UTF-16 in
// window, path, registry and control calls.

// UTF-8 <-> UTF-16 with the system's UTF-8 code page both ways (Windows only).
std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);

// UTF-8 as wide text without the system's help, for pure code: UTF-16 where
// wchar_t has 16 bits, code points where it has 32. A malformed sequence
// becomes U+FFFD, as the UTF-8 code page does.
std::wstring WidenUtf8(const std::string& text);

// Wide text as UTF-8 without the system's help, for pure code: a surrogate
// pair is one character; a lone surrogate or a value beyond U+10FFFF becomes
// U+FFFD (a URL may come from any page).
std::string NarrowToUtf8(const std::wstring& text);

// One UTF-8 sequence read at `at` (below text.size()): its code point and
// the bytes it takes. A malformed sequence (overlong, a surrogate, beyond
// U+10FFFF, cut short) is not well formed and takes the bytes that belong to
// it, at least one.
struct Utf8Step {
  char32_t codePoint;
  size_t length;
  bool wellFormed;
};
Utf8Step ReadUtf8At(const std::string& text, size_t at);

// Appends the UTF-8 bytes of `codePoint` (at most U+10FFFF).
void AppendUtf8(std::string& out, char32_t codePoint);

// The largest offset at or before `at` that does not fall inside a UTF-8
// sequence, for cutting text without splitting a character.
size_t Utf8BoundaryAtOrBefore(const std::string& text, size_t at);

// Replaces every non-overlapping occurrence of `pattern` (never empty), left
// to right; inserted text is not scanned again.
void ReplaceAll(std::wstring& target, const std::wstring& pattern, const std::wstring& replacement);

// Removes one trailing backslash, if there is one.
void StripTrailingBackslash(std::wstring& path);
