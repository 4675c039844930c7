#pragma once
#include <windows.h>

#include "atl/window_impl_win.h"

// Subclass of a host window's document window. It declines every message,
// focus included, so the document's own procedure sees each one unchanged;
// being bound keeps a place in the document window's chain for the host.
class CMSHTMLWindow : public CWindowImplBaseT<CWindow> {
 public:
  BOOL ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                            DWORD mapId) override;
};
