#pragma once
#include <windows.h>

#include "atl/com_ptr.h"
#include "atl/window_impl_win.h"
#include "browser/browser_window_callbacks.h"

// Subclass of the control's own top window: tells the owning browser window
// before the control is moved or sized.
class ShellEmbeddingWindow : public CWindowImpl<ShellEmbeddingWindow> {
 public:
  BOOL ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                            DWORD mapId) override;

  CComPtr<IBrowserWindowCallbacks> callbacks;
};
