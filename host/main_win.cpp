#include <windows.h>

#include "host/app_win.h"
#include "host/crash_dump_win.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  CrashDumpGuard guard;
  return RunHost(instance);
}
