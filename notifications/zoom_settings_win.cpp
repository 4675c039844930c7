#include "notifications/zoom_settings_win.h"

#include <windows.h>

#include <string>

#include "atl/reg_key.h"
#include "config/user_settings_key.h"
#include "notifications/zoom.h"

namespace {

const wchar_t BROWSER_KEY[] = L"Software\\Microsoft\\Internet Explorer";
const wchar_t ZOOM_VALUE[] = L"ZoomFactor";
constexpr DWORD VERSION_UNITS = 260;

std::optional<bool> hostZoomDecided;

// A string value of no bytes at all has no terminator, yet it is the empty
// text, not a failed read.
std::optional<std::wstring> ReadVersionText(const CRegKey& key, const wchar_t* name) {
  DWORD type = 0;
  DWORD bytes = 0;
  if (::RegQueryValueExW(key.Get(), name, nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS && bytes == 0 &&
      (type == REG_SZ || type == REG_EXPAND_SZ))
    return std::wstring();
  return key.QueryString(name, VERSION_UNITS);
}

bool ReadNeedsHostZoom() {
  CRegKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, BROWSER_KEY, KEY_READ) != ERROR_SUCCESS) return false;
  std::optional<std::wstring> version = ReadVersionText(key, L"svcVersion");
  if (!version) version = ReadVersionText(key, L"Version");
  return version && VersionNeedsHostZoom(*version);
}

}  // namespace

bool NeedsHostZoom() {
  if (!hostZoomDecided) hostZoomDecided = ReadNeedsHostZoom();
  return *hostZoomDecided;
}

void OverrideNeedsHostZoomForTesting(std::optional<bool> value) { hostZoomDecided = value; }

uint32_t ReadZoomFactor() {
  CRegKey key;
  if (key.Open(HKEY_CURRENT_USER, USER_SETTINGS_KEY, KEY_READ | KEY_WRITE) != ERROR_SUCCESS) return ZOOM_RESET;
  // Whatever four bytes are stored count, as they always have, brought into
  // the control's range; a value that does not fit leaves the default.
  DWORD value = ZOOM_RESET;
  DWORD size = sizeof value;
  if (::RegQueryValueExW(key.Get(), ZOOM_VALUE, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) !=
      ERROR_SUCCESS)
    return ZOOM_RESET;
  return ClampedZoom(value);
}

void StoreZoomFactor(uint32_t percent) {
  CRegKey key;
  if (key.Create(HKEY_CURRENT_USER, USER_SETTINGS_KEY) != ERROR_SUCCESS) return;
  key.SetDword(ZOOM_VALUE, percent);
}
