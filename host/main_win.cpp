/*
 * Entry point: narrows the DLL search and installs the crash-dump guard before anything else. The
 * command line then chooses one maintenance request, which ends with its own exit code, or the
 * host.
 */
#include <windows.h>

#include "host/app_win.h"
#include "host/crash_dump_win.h"
#include "host/dll_search_win.h"
#include "host/start_request.h"
#include "install/registration_backup.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // First, so no later load by bare name can come from the current folder.
  RemoveCurrentFolderFromDllSearch();
  CrashDumpGuard guard;
  switch (StartRequestFor(::GetCommandLineW())) {
    case StartRequest::RemoveInstallation: return RemoveFromUser();
    case StartRequest::Register: return RegisterForUser();
    case StartRequest::SaveRegistration: return SaveRegistration() ? 0 : 1;
    case StartRequest::RestoreRegistration: return RestoreRegistration() ? 0 : 1;
    // Each registration request maps true to exit code 0 and false to 1.
    case StartRequest::DiscardSavedRegistration: return DiscardSavedRegistration() ? 0 : 1;
    case StartRequest::Host: break;
  }
  return RunHost(instance);
}
