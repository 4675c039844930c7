#include "host/app_win.h"

#include "atl/ole_initializer_win.h"
#include "atl/reg_key.h"
#include "atl/system_error_text_win.h"
#include "channel/failure_reports.h"
#include "config/feature_control.h"
#include "config/user_settings_key.h"
#include "host/main_window_win.h"
#include "host/startup_reports.h"
#include "install/self_updater.h"
#include "install/startup_installation.h"
#include "resources/resource.h"

namespace {

constexpr int MAX_LOADED_STRING = 100;

// The per-user debugging switches: on when a REG_DWORD other than 0.
bool IsSwitchOn(const CRegKey& settings, const wchar_t* name) {
  if (!settings.IsValid()) return false;
  std::optional<DWORD> value = settings.QueryDword(name);
  return value && *value != 0;
}

// From here on only the channel reaches standard input and output: whatever
// else in the process writes to its standard handles goes nowhere.
void CaptureStandardHandles(HostProcess& host) {
  host.input = ::GetStdHandle(STD_INPUT_HANDLE);
  host.output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  ::SetStdHandle(STD_INPUT_HANDLE, INVALID_HANDLE_VALUE);
  ::SetStdHandle(STD_OUTPUT_HANDLE, INVALID_HANDLE_VALUE);
  ::SetStdHandle(STD_ERROR_HANDLE, INVALID_HANDLE_VALUE);
}

int RunMessageLoop(HINSTANCE instance) {
  HACCEL accelerators = ::LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDC_HELPER));
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (!::TranslateAcceleratorW(message.hwnd, accelerators, &message)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }
  return static_cast<int>(message.wParam);
}

}  // namespace

int RunHost(HINSTANCE instance) {
  COleInitializer ole;

  CRegKey settings;
  settings.Open(HKEY_CURRENT_USER, USER_SETTINGS_KEY, KEY_READ | KEY_WRITE);
  if (IsSwitchOn(settings, L"DebugAttach")) ::MessageBoxW(nullptr, L"Attach Debugger", nullptr, MB_OK);
  // Read once start-up is no longer held, so that a "Debug" set meanwhile counts.
  StartupReports reports;
  reports.enabled = IsSwitchOn(settings, L"Debug");
  int show = reports.enabled ? SW_SHOW : SW_HIDE;

  HostProcess& host = TheHost();
  CaptureStandardHandles(host);

  StartupInstallation installation;
  if (installation.RepairResult() < 0)
    reports.held.push_back(StartupRepairFailureText(installation.RepairStep(),
                                                    DescribeSystemError(static_cast<DWORD>(installation.RepairResult()))));

  wchar_t title[MAX_LOADED_STRING] = L"";
  wchar_t className[MAX_LOADED_STRING] = L"";
  ::LoadStringW(instance, IDS_APP_TITLE, title, MAX_LOADED_STRING);
  ::LoadStringW(instance, IDC_HELPER, className, MAX_LOADED_STRING);
  RegisterMainWindowClass(instance, className);
  if (!CreateMainWindow(instance, show, className, title, reports)) return 0;

  int exitCode = RunMessageLoop(instance);

  // The handler and its tabs go while OLE is still there.
  host.handler->StopChannel();
  host.handler.reset();
  return exitCode;
}

int RemoveFromUser() {
  SelfUpdater updater;
  bool removed = updater.RemoveInstallation();
  removed = RemoveFeatureControls() && removed;
  return removed ? 0 : 1;
}
