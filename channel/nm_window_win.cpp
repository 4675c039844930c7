#include "channel/nm_window_win.h"

#include <memory>
#include <string>
#include <utility>

#include "atl/system_error_text_win.h"
#include "channel/bytes_in_flight.h"
#include "channel/failure_reports.h"
#include "channel/frame.h"
#include "channel/native_messaging_helper.h"

namespace {

constexpr wchar_t CLASS_NAME[] = L"VantoloNMWindow";

LRESULT CALLBACK NMWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* receiver = reinterpret_cast<CNativeMessagingHelper*>(wParam);
  switch (message) {
    case WM_NM_RECEIVED: {
      // Its bytes count as waiting until the handling ends: the reader reads
      // on only while the count stays within its bound.
      std::unique_ptr<ReceivedBody> received(reinterpret_cast<ReceivedBody*>(lParam));
      if (receiver != nullptr && received) receiver->ProcessText(std::move(received->text));
      return 0;
    }
    case WM_NM_CLOSED:
      if (receiver != nullptr) receiver->OnChannelClosed();
      return 0;
    case WM_NM_TOO_LONG:
    case WM_NM_NO_MEMORY:
      if (receiver != nullptr)
        receiver->ReportDroppedFrame(static_cast<uint32_t>(lParam),
                                     message == WM_NM_TOO_LONG ? FrameStatus::Oversized : FrameStatus::Unallocatable);
      return 0;
    case WM_NM_POST_REFUSED: {
      std::unique_ptr<PostRefusals> refusals(reinterpret_cast<PostRefusals*>(lParam));
      if (receiver != nullptr && refusals)
        receiver->ReportFailure(PostRefusedText(DescribeSystemError(refusals->firstError), refusals->retries));
      return 0;
    }
    default:
      return ::DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

void RegisterClassOnce(HINSTANCE instance) {
  WNDCLASSEXW existing = {sizeof existing};
  if (::GetClassInfoExW(instance, CLASS_NAME, &existing)) return;
  WNDCLASSEXW windowClass = {sizeof windowClass};
  windowClass.lpfnWndProc = NMWindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = CLASS_NAME;
  ::RegisterClassExW(&windowClass);
}

}  // namespace

HWND CNMWindow::Create() {
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  RegisterClassOnce(instance);
  hwnd_ = ::CreateWindowExW(0, CLASS_NAME, L"", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, ::GetDesktopWindow(), nullptr, instance, nullptr);
  return hwnd_;
}

void CNMWindow::Destroy() {
  if (hwnd_ != nullptr) ::DestroyWindow(hwnd_);
  hwnd_ = nullptr;
}
