#include "notifications/zoom_settings_win.h"

#include <windows.h>

#include <string>

#include "atl/reg_key.h"
#include "notifications/zoom.h"

namespace {

const wchar_t BROWSER_KEY[] = L"Software\\Microsoft\\Internet Explorer";
const wchar_t SETTINGS_KEY[] = L"SOFTWARE\\Vantolo";
const wchar_t ZOOM_VALUE[] = L"ZoomFactor";
constexpr DWORD VERSION_UNITS = 260;

std::optional<bool> hostZoomDecided;

bool ReadNeedsHostZoom() {
  CRegKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, BROWSER_KEY, KEY_READ) != ERROR_SUCCESS) return false;
  std::optional<std::wstring> version = key.QueryString(L"svcVersion", VERSION_UNITS);
  if (!version) version = key.QueryString(L"Version", VERSION_UNITS);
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
  if (key.Open(HKEY_CURRENT_USER, SETTINGS_KEY, KEY_READ | KEY_WRITE) != ERROR_SUCCESS) return ZOOM_RESET;
  // Whatever four bytes are stored count, as they always have; a value that
  // does not fit leaves the default.
  DWORD value = ZOOM_RESET;
  DWORD size = sizeof value;
  if (::RegQueryValueExW(key.Get(), ZOOM_VALUE, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) !=
      ERROR_SUCCESS)
    return ZOOM_RESET;
  return value;
}

void StoreZoomFactor(uint32_t percent) {
  CRegKey key;
  if (key.Create(HKEY_CURRENT_USER, SETTINGS_KEY) != ERROR_SUCCESS) return;
  key.SetDword(ZOOM_VALUE, percent);
}
