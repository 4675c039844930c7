#include "install/replace_temporary.h"

#include "atl/ascii_case.h"

namespace {

bool IsHexDigit(wchar_t c) {
  return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F');
}

}  // namespace

bool IsReplaceTemporaryName(const std::wstring& name) {
  const std::wstring prefix = REPLACE_TEMPORARY_PREFIX;
  const std::wstring suffix = L".tmp";
  constexpr size_t MAX_DIGITS = 4;
  if (name.size() < prefix.size() + 1 + suffix.size()) return false;
  size_t digits = name.size() - prefix.size() - suffix.size();
  if (digits > MAX_DIGITS) return false;
  if (!StartsWithIgnoringAsciiCase(name, 0, prefix) || !StartsWithIgnoringAsciiCase(name, name.size() - suffix.size(), suffix))
    return false;
  for (size_t i = prefix.size(); i < prefix.size() + digits; ++i) {
    if (!IsHexDigit(name[i])) return false;
  }
  return true;
}
