#include <windows.h>

#include "host/app_win.h"
#include "host/crash_dump_win.h"
#include "host/dll_search_win.h"
#include "host/start_request.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  RemoveCurrentFolderFromDllSearch();
  CrashDumpGuard guard;
  if (StartRequestFor(::GetCommandLineW()) == StartRequest::RemoveInstallation) return RemoveFromUser();
  return RunHost(instance);
}
