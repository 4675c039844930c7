#include "install/windows_version_win.h"

#include <windows.h>

#include "atl/library.h"

WindowsVersion RunningWindowsVersion() {
  OSVERSIONINFOW version = {};
  version.dwOSVersionInfoSize = sizeof version;
  // RtlGetVersion is not shimmed; it is there on every Windows NT.
  using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
  auto rtlGetVersion = FindExport<RtlGetVersionFunction>(::GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion");
  if (rtlGetVersion == nullptr || rtlGetVersion(&version) != 0) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!::GetVersionExW(&version)) return {5, 1};
#pragma GCC diagnostic pop
  }
  return {static_cast<std::uint16_t>(version.dwMajorVersion), static_cast<std::uint16_t>(version.dwMinorVersion)};
}
