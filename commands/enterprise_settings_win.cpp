#include <windows.h>

#include "atl/reg_key.h"
#include "atl/text.h"
#include "commands/enterprise_settings.h"

namespace {

// SOFTWARE\Policies is shared by the 32-bit and 64-bit registry views of
// 64-bit Windows (never redirected), so the 32-bit exe reads the machine's
// key with plain KEY_READ; no KEY_WOW64_64KEY, which Windows 2000 lacks.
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
  std::optional<std::wstring> text = key.QueryString(POLICY_VALUE, MAX_UNITS);
  return text ? WideToUtf8(*text) : std::string();
}
