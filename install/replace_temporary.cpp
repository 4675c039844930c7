#include "install/replace_temporary.h"

namespace {

wchar_t Lower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

bool StartsWithIgnoringCase(const std::wstring& text, size_t at, const std::wstring& part) {
  if (text.size() < at + part.size()) return false;
  for (size_t i = 0; i < part.size(); ++i) {
    if (Lower(text[at + i]) != Lower(part[i])) return false;
  }
  return true;
}

bool IsHexDigit(wchar_t c) {
  c = Lower(c);
  return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f');
}

}  // namespace

bool IsReplaceTemporaryName(const std::wstring& name) {
  const std::wstring prefix = REPLACE_TEMPORARY_PREFIX;
  const std::wstring suffix = L".tmp";
  constexpr size_t MAX_DIGITS = 4;
  if (name.size() < prefix.size() + 1 + suffix.size()) return false;
  size_t digits = name.size() - prefix.size() - suffix.size();
  if (digits > MAX_DIGITS) return false;
  if (!StartsWithIgnoringCase(name, 0, prefix) || !StartsWithIgnoringCase(name, name.size() - suffix.size(), suffix))
    return false;
  for (size_t i = prefix.size(); i < prefix.size() + digits; ++i) {
    if (!IsHexDigit(name[i])) return false;
  }
  return true;
}
