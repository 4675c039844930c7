#pragma once
#include <windows.h>
#include <commctrl.h>

// The common controls' window subclassing, with the library loaded on first
// use: loading it registers its window classes, which start-up need not pay
// for. False (or 0) when the library or function cannot be found.
BOOL SetSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id, DWORD_PTR data);
BOOL RemoveSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id);
LRESULT DefSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
