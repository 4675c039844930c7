#pragma once
#include <windows.h>

#include <memory>

#include "commands/nm_handler_win.h"
#include "host/startup_reports.h"

// What the window thread keeps for the life of the host: the standard handles
// taken for the channel and the handler that owns the channel and the tabs.
// One lives on the stack of the host's run; only its own operations change it.
class HostProcess {
 public:
  explicit HostProcess(HINSTANCE instance) : instance_(instance) {}
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;

  // From here on only the channel reaches standard input and output:
  // whatever else in the process writes to its standard handles goes nowhere.
  void CaptureStandardHandles();
  // Creates and shows the main window, creates the handler, starts the channel
  // and sends "READY", then the held start-up reports. False when the window
  // cannot be created: then only the reports are sent, with that failure's.
  bool CreateMainWindow(int show, const wchar_t* className, const wchar_t* title, StartupReports reports);
  // Stops the channel and destroys the handler with its tabs; called while
  // OLE is still there.
  void EndHandler();

 private:
  // The host ends without a channel: what it holds is written on its own,
  // with no "READY", since nothing will be read.
  void SendReportsBeforeTheEnd(const StartupReports& reports) const;

  const HINSTANCE instance_;
  HANDLE input_ = INVALID_HANDLE_VALUE;
  HANDLE output_ = INVALID_HANDLE_VALUE;
  std::unique_ptr<CNMHandler> handler_;
};
