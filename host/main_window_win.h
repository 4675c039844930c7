#pragma once
#include <windows.h>

// The host's own top-level window: hidden unless the "Debug" switch is set,
// parent of tab windows until they are docked; its end ends the loop.
ATOM RegisterMainWindowClass(HINSTANCE instance, const wchar_t* className);
LRESULT CALLBACK MainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
