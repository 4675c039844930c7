#include <windows.h>

#include <vector>

#include "atl/reg_key.h"
#include "atl/text_conversion.h"
#include "commands/enterprise_settings.h"

namespace {

constexpr wchar_t POLICY_KEY[] = L"SOFTWARE\\Policies\\Vantolo\\Vantolo";
constexpr wchar_t POLICY_VALUE[] = L"EnterpriseSettings";
constexpr DWORD MAX_UNITS = 64000;  // with the terminating NUL

}  // namespace

std::string ReadEnterpriseSettings() {
  // Only opening falls back to the user's key: a machine key without the
  // value still wins.
  CRegKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, POLICY_KEY, KEY_READ) != ERROR_SUCCESS &&
      key.Open(HKEY_CURRENT_USER, POLICY_KEY, KEY_READ) != ERROR_SUCCESS) {
    return std::string();
  }
  std::vector<wchar_t> buffer(MAX_UNITS);
  DWORD type = 0;
  DWORD bytes = MAX_UNITS * sizeof(wchar_t);
  if (::RegQueryValueExW(key.Get(), POLICY_VALUE, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &bytes) !=
      ERROR_SUCCESS) {
    return std::string();
  }
  if (type != REG_SZ && type != REG_EXPAND_SZ) return std::string();
  if (bytes == 0 || bytes % sizeof(wchar_t) != 0) return std::string();
  DWORD units = bytes / sizeof(wchar_t);
  if (buffer[units - 1] != L'\0') return std::string();
  return WideToUtf8(std::wstring(buffer.data()));
}
