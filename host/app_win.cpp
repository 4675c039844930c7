/*
 * Runs the three kinds of start that end with an exit code: the host, an uninstall and a
 * registration. RunHost initializes OLE, reads the per-user debugging switches, captures the
 * standard handles and holds any start-up repair failure as a report. It then creates the main
 * window and handler through HostProcess, runs the message loop until the window's end posts quit,
 * and ends the handler while OLE is still initialized. RemoveFromUser and RegisterForUser work
 * through SelfUpdater and open no channel.
 */
#include "host/app_win.h"

#include "atl/ole_initializer_win.h"
#include "atl/reg_key.h"
#include "atl/system_error_text_win.h"
#include "channel/failure_reports.h"
#include "config/feature_control.h"
#include "config/user_settings_key.h"
#include "host/host_process_win.h"
#include "host/main_window_win.h"
#include "host/startup_reports.h"
#include "install/self_updater.h"
#include "install/startup_installation.h"
#include "resources/resource.h"

namespace {

// Size in wide characters of each buffer LoadStringW fills, terminator included.
constexpr int MAX_LOADED_STRING = 100;

// The per-user debugging switches: on when a REG_DWORD other than 0.
bool IsSwitchOn(const CRegKey& settings, const wchar_t* name) {
  if (!settings.IsValid()) return false;
  std::optional<DWORD> value = settings.QueryDword(name);
  // A missing value counts as off.
  return value && *value != 0;
}

int RunMessageLoop(HINSTANCE instance) {
  HACCEL accelerators = ::LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDC_HELPER));
  MSG message;
  // GetMessageW returns 0 on WM_QUIT and -1 on error; both end the loop.
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (!::TranslateAcceleratorW(message.hwnd, accelerators, &message)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }
  // After WM_QUIT, wParam holds the code given to PostQuitMessage.
  return static_cast<int>(message.wParam);
}

}  // namespace

int RunHost(HINSTANCE instance) {
  // Lives for the whole run, so EndHandler below runs before OLE is uninitialized.
  COleInitializer ole;

  CRegKey settings;
  // When the open fails the key stays invalid, and IsSwitchOn then reports every switch off.
  settings.Open(HKEY_CURRENT_USER, USER_SETTINGS_KEY, KEY_READ | KEY_WRITE);
  if (IsSwitchOn(settings, L"DebugAttach")) ::MessageBoxW(nullptr, L"Attach Debugger", nullptr, MB_OK);
  // Read once start-up is no longer held, so that a "Debug" set meanwhile counts.
  StartupReports reports;
  reports.enabled = IsSwitchOn(settings, L"Debug");
  // The main window stays hidden unless "Debug" is on.
  int show = reports.enabled ? SW_SHOW : SW_HIDE;

  HostProcess host(instance);
  // Must come before CreateMainWindow, which hands the captured handles to the channel.
  host.CaptureStandardHandles();

  StartupInstallation installation;
  // A negative result is a failure; its text, built from the system error of the same code, is
  // held until the channel can send it.
  if (installation.RepairResult() < 0)
    reports.held.push_back(StartupRepairFailureText(installation.RepairStep(),
                                                    DescribeSystemError(static_cast<DWORD>(installation.RepairResult()))));

  wchar_t title[MAX_LOADED_STRING] = L"";
  wchar_t className[MAX_LOADED_STRING] = L"";
  ::LoadStringW(instance, IDS_APP_TITLE, title, MAX_LOADED_STRING);
  ::LoadStringW(instance, IDC_HELPER, className, MAX_LOADED_STRING);
  RegisterMainWindowClass(instance, className);
  // Ends with 0 and no loop when the window cannot be created; the held reports have then already
  // been written.
  if (!host.CreateMainWindow(show, className, title, reports)) return 0;

  int exitCode = RunMessageLoop(instance);

  host.EndHandler();
  return exitCode;
}

int RemoveFromUser() {
  SelfUpdater updater;
  bool removed = updater.RemoveInstallation();
  // Feature controls are removed even when removing the installation failed.
  removed = RemoveFeatureControls() && removed;
  return removed ? 0 : 1;
}

int RegisterForUser() {
  SelfUpdater updater;
  updater.RemoveLeftoverTemporaries();
  // Leftover temporaries are removed first either way; an existing installation then means nothing
  // more to do.
  if (updater.IsInstalled()) return 0;
  return updater.Install(std::nullopt, std::nullopt, std::nullopt) >= 0 ? 0 : 1;
}
