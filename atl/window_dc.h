#pragma once
#include <windows.h>

// The device context of a window's client area (GetDC), released once.
class CWindowDC {
 public:
  explicit CWindowDC(HWND window) : window_(window), dc_(::GetDC(window)) {}
  ~CWindowDC() {
    if (dc_ != nullptr) ::ReleaseDC(window_, dc_);
  }
  CWindowDC(const CWindowDC&) = delete;
  CWindowDC& operator=(const CWindowDC&) = delete;

  HDC Get() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }

 private:
  HWND window_;
  HDC dc_;
};
