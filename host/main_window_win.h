#pragma once
#include <windows.h>

#include <memory>

#include "commands/nm_handler_win.h"
#include "host/startup_reports.h"

// Process-wide state of the window thread.
struct HostProcess {
  HINSTANCE instance = nullptr;
  HWND mainWindow = nullptr;
  std::unique_ptr<CNMHandler> handler;
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE output = INVALID_HANDLE_VALUE;
};

HostProcess& TheHost();

ATOM RegisterMainWindowClass(HINSTANCE instance, const wchar_t* className);
// Creates and shows the main window, creates the handler, starts the channel
// and sends "READY", then the held start-up reports. False when the window
// cannot be created: then only the reports are sent, with that failure's.
bool CreateMainWindow(HINSTANCE instance, int show, const wchar_t* className, const wchar_t* title,
                      StartupReports reports = {});
LRESULT CALLBACK MainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
