/*
 * Carries the host from window creation to shutdown. CaptureStandardHandles must run first:
 * CreateMainWindow hands the saved input and output handles to the handler's channel, or to a
 * one-off sender when the window fails. EndHandler stops the channel and then destroys the
 * handler.
 */
#include "host/host_process_win.h"

#include "atl/system_error_text_win.h"
#include "channel/failure_reports.h"
#include "host/dep_policy.h"

void HostProcess::CaptureStandardHandles() {
  input_ = ::GetStdHandle(STD_INPUT_HANDLE);
  output_ = ::GetStdHandle(STD_OUTPUT_HANDLE);
  ::SetStdHandle(STD_INPUT_HANDLE, INVALID_HANDLE_VALUE);
  ::SetStdHandle(STD_OUTPUT_HANDLE, INVALID_HANDLE_VALUE);
  ::SetStdHandle(STD_ERROR_HANDLE, INVALID_HANDLE_VALUE);
}

void HostProcess::SendReportsBeforeTheEnd(const StartupReports& reports) const {
  // With reports off nothing is written, not even the window failure.
  if (!reports.enabled) return;
  StdioChannel output(input_, output_);
  CNativeMessagingHelper sender(output);
  sender.EnableFailureReports();
  for (const std::string& text : reports.held) sender.ReportFailure(text);
}

bool HostProcess::CreateMainWindow(int show, const wchar_t* className, const wchar_t* title,
                                   StartupReports reports) {
  HWND window = ::CreateWindowExW(0, className, title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0,
                                  nullptr, nullptr, instance_, nullptr);
  if (window == nullptr) {
    reports.held.push_back(StartupFailureText("creating the main window", DescribeLastError()));
    SendReportsBeforeTheEnd(reports);
    return false;
  }
  ::ShowWindow(window, show);
  ::UpdateWindow(window);

  handler_ = std::make_unique<CNMHandler>(window, input_, output_, ApplyDepPolicy);
  if (reports.enabled) handler_->EnableFailureReports();
  // The channel is started before "READY" and the held reports, which then go out in that order.
  std::optional<std::string> channelFailure = handler_->StartChannel();
  handler_->SendType("READY");
  for (const std::string& text : reports.held) handler_->ReportFailure(text);
  if (channelFailure) {
    // Nothing can be received, so nothing would ever end the host: it ends
    // as at the end of the channel.
    handler_->ReportFailure(*channelFailure);
    handler_->OnChannelClosed();
  }
  return true;
}

void HostProcess::EndHandler() {
  if (!handler_) return;
  // The channel is stopped before the handler that owns it is destroyed.
  handler_->StopChannel();
  handler_.reset();
}
