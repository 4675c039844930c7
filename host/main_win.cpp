#include <windows.h>

#include "host/app_win.h"
#include "host/crash_dump_win.h"
#include "host/dll_search_win.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  RemoveCurrentFolderFromDllSearch();
  CrashDumpGuard guard;
  return RunHost(instance);
}
