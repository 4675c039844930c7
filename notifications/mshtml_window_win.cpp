#include "notifications/mshtml_window_win.h"

BOOL CMSHTMLWindow::ProcessWindowMessage(HWND, UINT message, WPARAM, LPARAM, LRESULT& result, DWORD) {
  if (message == WM_SETFOCUS) {
    result = 0;
    return FALSE;  // seen, and left to the document
  }
  return FALSE;
}
