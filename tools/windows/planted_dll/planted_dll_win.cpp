// Loaded under a system DLL's name from where it should never be loaded. On
// load it writes "<its own path>.loaded", which the test looks for.
#include <windows.h>

namespace {

void LeaveMarker(HINSTANCE module) {
  wchar_t path[MAX_PATH];
  DWORD length = ::GetModuleFileNameW(module, path, MAX_PATH - 8);
  if (length == 0 || length >= MAX_PATH - 8) return;
  ::lstrcatW(path, L".loaded");
  HANDLE marker = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (marker != INVALID_HANDLE_VALUE) ::CloseHandle(marker);
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) LeaveMarker(module);
  return TRUE;
}

// dwmapi: composition off.
__declspec(dllexport) HRESULT WINAPI DwmIsCompositionEnabled(BOOL* enabled) {
  if (enabled != nullptr) *enabled = FALSE;
  return S_OK;
}

// dbghelp: no dump.
__declspec(dllexport) BOOL WINAPI MiniDumpWriteDump(HANDLE, DWORD, HANDLE, int, void*, void*, void*) {
  ::SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

}  // extern "C"
