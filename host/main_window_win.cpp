#include "host/main_window_win.h"

#include "atl/system_error_text_win.h"
#include "atl/text.h"
#include "channel/failure_reports.h"
#include "host/dep_policy.h"
#include "install/version.h"
#include "resources/resource.h"

HostProcess& TheHost() {
  static HostProcess host;
  return host;
}

ATOM RegisterMainWindowClass(HINSTANCE instance, const wchar_t* className) {
  WNDCLASSEXW windowClass = {sizeof windowClass};
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = MainWindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(IDI_HELPER));
  windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszMenuName = MAKEINTRESOURCEW(IDC_HELPER);
  windowClass.lpszClassName = className;
  windowClass.hIconSm = ::LoadIconW(instance, MAKEINTRESOURCEW(IDI_SMALL));
  return ::RegisterClassExW(&windowClass);
}

namespace {

// The host ends without a channel: what it holds is written on its own, with
// no "READY", since nothing will be read.
void SendReportsBeforeTheEnd(const HostProcess& host, const StartupReports& reports) {
  if (!reports.enabled) return;
  StdioChannel output(host.input, host.output);
  CNativeMessagingHelper sender(output);
  sender.EnableFailureReports();
  for (const std::string& text : reports.held) sender.ReportFailure(text);
}

}  // namespace

bool CreateMainWindow(HINSTANCE instance, int show, const wchar_t* className, const wchar_t* title,
                      StartupReports reports) {
  HostProcess& host = TheHost();
  host.instance = instance;
  HWND window = ::CreateWindowExW(0, className, title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0,
                                  nullptr, nullptr, instance, nullptr);
  if (window == nullptr) {
    reports.held.push_back(StartupFailureText("creating the main window", DescribeLastError()));
    SendReportsBeforeTheEnd(host, reports);
    return false;
  }
  host.mainWindow = window;
  ::ShowWindow(window, show);
  ::UpdateWindow(window);

  host.handler = std::make_unique<CNMHandler>(window, host.input, host.output, ApplyDepPolicy);
  if (reports.enabled) host.handler->EnableFailureReports();
  std::optional<std::string> channelFailure = host.handler->StartChannel();
  host.handler->SendType("READY");
  for (const std::string& text : reports.held) host.handler->ReportFailure(text);
  if (channelFailure) {
    // Nothing can be received, so nothing would ever end the host: it ends
    // as at the end of the channel.
    host.handler->ReportFailure(*channelFailure);
    host.handler->OnChannelClosed();
  }
  return true;
}

LRESULT CALLBACK MainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDM_ABOUT:
          ::DialogBoxParamW(TheHost().instance, MAKEINTRESOURCEW(IDD_ABOUTBOX), hwnd, AboutDialogProc, 0);
          return 0;
        case IDM_EXIT:
          ::DestroyWindow(hwnd);
          return 0;
        default:
          return ::DefWindowProcW(hwnd, message, wParam, lParam);
      }
    case WM_PAINT: {
      PAINTSTRUCT paint;
      ::BeginPaint(hwnd, &paint);
      ::EndPaint(hwnd, &paint);
      return 0;
    }
    case WM_DESTROY:
      ::PostQuitMessage(0);
      return 0;
    default:
      return ::DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      ::SetDlgItemTextW(dialog, IDC_ABOUT_VERSION, (L"Vantolo helper, version " + Utf8ToWide(HOST_VERSION)).c_str());
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        ::EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}
