#pragma once
#include <windows.h>

// A window handle with the calls the host makes on its windows. It owns
// nothing: the window lives by its own rules.
class CWindow {
 public:
  HWND m_hWnd = nullptr;

  CWindow() = default;
  explicit CWindow(HWND window) : m_hWnd(window) {}
  operator HWND() const { return m_hWnd; }  // NOLINT: used where a HWND is expected

  BOOL ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
  BOOL DestroyWindow() { return ::DestroyWindow(m_hWnd); }
  HWND SetParent(HWND parent) { return ::SetParent(m_hWnd, parent); }
  HWND GetParent() const { return ::GetParent(m_hWnd); }
  HWND GetWindow(UINT command) const { return ::GetWindow(m_hWnd, command); }
};
