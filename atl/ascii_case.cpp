/*
 * Compares wide strings with only A to Z folded to lower case; other characters must match
 * exactly.
 */
#include "atl/ascii_case.h"

namespace {

wchar_t LowerAscii(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

}  // namespace

bool StartsWithIgnoringAsciiCase(const std::wstring& text, size_t at, const std::wstring& part) {
  // Checked in two steps so `text.size() - at` cannot wrap when `at` lies past the end.
  if (text.size() < at || text.size() - at < part.size()) return false;
  for (size_t i = 0; i < part.size(); ++i) {
    if (LowerAscii(text[at + i]) != LowerAscii(part[i])) return false;
  }
  return true;
}

bool EqualsIgnoringAsciiCase(const std::wstring& a, const std::wstring& b) {
  return a.size() == b.size() && StartsWithIgnoringAsciiCase(a, 0, b);
}
