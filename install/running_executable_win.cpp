#include "install/running_executable_win.h"

#include <windows.h>

std::optional<std::wstring> RunningExecutablePath() {
  wchar_t path[MAX_PATH];
  DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return std::nullopt;
  return std::wstring(path, length);
}

// Read from the image the loader mapped, which it has already checked.
std::uint16_t RunningMachine() {
  auto base = reinterpret_cast<const BYTE*>(::GetModuleHandleW(nullptr));
  auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  return nt->FileHeader.Machine;
}
