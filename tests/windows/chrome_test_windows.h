/*
 * Test doubles for the Chrome docking code: top-level windows of Chrome's window classes created
 * inside the test process, a docked host window wired to a DockPlacement, and RECT equality and
 * printing so gtest can compare rectangles. TestChromeWindow subclasses its window to paint white
 * plus an optional one-pixel anchor row, which gives the placement code pixels to read.
 * TestDockedWindow starts as a hidden child of a park window, answers the placement's anchor color
 * query, and hands each WM_TIMER it receives to the placement.
 */
#pragma once
#include <windows.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "tabs/chrome_window_search_win.h"
#include "tabs/dock_placement_win.h"

constexpr uint32_t TEST_ANCHOR = RGB(107, 144, 225);

namespace chrome_test {

// The class uses this module's instance, the one the test windows are created with.
inline void RegisterPlainClass(const wchar_t* name) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = ::DefWindowProcW;
  windowClass.hInstance = ::GetModuleHandleW(nullptr);
  windowClass.lpszClassName = name;
  ::RegisterClassW(&windowClass);  // already registered by another test: just as good
}

}  // namespace chrome_test

// A top-level window of one of Chrome's classes in the test process, painted
// white with an optional anchor row across its client area, and destroyed
// with the object.
class TestChromeWindow {
 public:
  TestChromeWindow(const wchar_t* className, const std::wstring& title, bool withContent = false,
                   DWORD style = WS_OVERLAPPEDWINDOW) {
    chrome_test::RegisterPlainClass(className);
    // The window is created without WS_VISIBLE, at 40, 40 and 640 by 480; Show makes it visible.
    hwnd = ::CreateWindowExW(0, className, title.c_str(), style, 40, 40, 640, 480, nullptr, nullptr,
                             ::GetModuleHandleW(nullptr), nullptr);
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // The user data is set before the procedure is swapped, so Procedure finds its object from the
    // first message it sees. Messages sent during CreateWindowExW went to the class procedure
    // instead.
    previousProcedure = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TestChromeWindow::Procedure)));
    // A child of the content class makes the search count this window as showing content.
    if (withContent) {
      chrome_test::RegisterPlainClass(CHROME_CONTENT_CLASS);
      ::CreateWindowExW(0, CHROME_CONTENT_CLASS, L"", WS_CHILD, 0, 0, 10, 10, hwnd, nullptr,
                        ::GetModuleHandleW(nullptr), nullptr);
    }
  }
  // A test may already have destroyed the window, so the handle is checked first.
  ~TestChromeWindow() {
    if (::IsWindow(hwnd)) ::DestroyWindow(hwnd);
  }
  TestChromeWindow(const TestChromeWindow&) = delete;
  TestChromeWindow& operator=(const TestChromeWindow&) = delete;

  // Shows the window and paints it now, so that its pixels can be read.
  void Show(int command = SW_SHOWNOACTIVATE) {
    ::ShowWindow(hwnd, command);
    Repaint();
  }
  // A row below zero paints nothing. The repaint is immediate, so pixels can be read right after
  // this returns.
  void PaintAnchorRow(int32_t row, uint32_t color = TEST_ANCHOR) {
    anchorRow = row;
    anchorColor = color;
    Repaint();
  }
  // RDW_UPDATENOW sends WM_PAINT before returning instead of leaving it to the message loop.
  void Repaint() { ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW); }
  RECT Client() const {
    RECT client{};
    ::GetClientRect(hwnd, &client);
    return client;
  }

  HWND hwnd = nullptr;

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<TestChromeWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    // The background is left unerased because WM_PAINT fills the whole client area itself.
    if (message == WM_ERASEBKGND) return 1;
    if (message == WM_PAINT) {
      PAINTSTRUCT paint;
      HDC dc = ::BeginPaint(window, &paint);
      RECT client;
      ::GetClientRect(window, &client);
      ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
      // The anchor row is one pixel high across the full client width; anchorRow 30 fills y from
      // 30 up to 31.
      if (self->anchorRow >= 0) {
        RECT row{client.left, self->anchorRow, client.right, self->anchorRow + 1};
        // A brush is created for each paint and deleted right after use.
        HBRUSH brush = ::CreateSolidBrush(self->anchorColor);
        ::FillRect(dc, &row, brush);
        ::DeleteObject(brush);
      }
      ::EndPaint(window, &paint);
      return 0;
    }
    // Any other message goes to the procedure the window had before it was subclassed.
    return ::CallWindowProcW(self->previousProcedure, window, message, wParam, lParam);
  }

  WNDPROC previousProcedure = nullptr;
  // -1 means no anchor row is painted.
  int32_t anchorRow = -1;
  uint32_t anchorColor = TEST_ANCHOR;
};

// A host window as the tab docks it: a child window that forwards its timers
// to its placement. It starts parked, empty, under a hidden top-level window.
class TestDockedWindow : public IAnchorColorSource {
 public:
  // The host class is registered on every construction; a later registration fails and the first
  // one stays in use.
  TestDockedWindow() {
    chrome_test::RegisterPlainClass(L"DockTestPark");
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &TestDockedWindow::Procedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.hbrBackground = static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH));
    windowClass.lpszClassName = L"DockTestHost";
    ::RegisterClassW(&windowClass);
    // The park window is top-level and never shown, so the host under it starts invisible at 0 by
    // 0.
    park = ::CreateWindowExW(0, L"DockTestPark", L"park", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr, nullptr,
                             ::GetModuleHandleW(nullptr), nullptr);
    hwnd = ::CreateWindowExW(0, L"DockTestHost", L"", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 0, 0, park, nullptr,
                             ::GetModuleHandleW(nullptr), nullptr);
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  // The host may already be gone. Destroying park also destroys the host if it is still park's
  // child.
  ~TestDockedWindow() {
    if (::IsWindow(hwnd)) ::DestroyWindow(hwnd);
    ::DestroyWindow(park);
  }
  TestDockedWindow(const TestDockedWindow&) = delete;
  TestDockedWindow& operator=(const TestDockedWindow&) = delete;

  // SendMessageW runs the placement's OnTimer before Tick returns, so a test can check the outcome
  // at once.
  void Tick(UINT_PTR id) { ::SendMessageW(hwnd, WM_TIMER, id, 0); }
  // A probe restarts a running timer at 10 seconds, whatever interval it had before.
  bool TimerRunning(UINT_PTR id) {
    // KillTimer fails for a timer that does not run; a running one is restarted.
    if (!::KillTimer(hwnd, id)) return false;
    ::SetTimer(hwnd, id, 10000, nullptr);
    return true;
  }
  // The window's rectangle in its parent's client coordinates.
  RECT Rect() const {
    // MapWindowPoints converts both corners of the screen rectangle at once, read as two POINTs.
    RECT rect{};
    ::GetWindowRect(hwnd, &rect);
    ::MapWindowPoints(HWND_DESKTOP, ::GetParent(hwnd), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
  }

  // Returns whatever the test put in anchorColor, TEST_ANCHOR unless it was changed.
  uint32_t AnchorColor() const override { return anchorColor; }

  // placement receives this object as its color source. anchorColor is declared after it and so is
  // initialised later, which means the color cannot be read during placement's construction.
  DockPlacement placement{*this};
  uint32_t anchorColor = TEST_ANCHOR;
  int repaintTicks = 0;  // REPAINT_TIMER messages seen
  HWND park = nullptr;
  HWND hwnd = nullptr;

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<TestDockedWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    // Messages sent while CreateWindowExW runs arrive before the user data is set, so self can be
    // null then.
    if (message == WM_TIMER && self != nullptr) {
      // Repaint ticks are counted before the placement handles them.
      if (wParam == DockPlacement::REPAINT_TIMER) ++self->repaintTicks;
      self->placement.OnTimer(window, wParam);
      return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
  }
};

// Compares field by field so that EXPECT_EQ works on RECTs.
inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Prints as {left, top, right, bottom} in gtest failure messages.
inline std::ostream& operator<<(std::ostream& out, const RECT& rect) {
  return out << "{" << rect.left << ", " << rect.top << ", " << rect.right << ", " << rect.bottom << "}";
}
