// Window objects bound to windows by subclassing.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "atl/window_impl_win.h"

namespace {

constexpr UINT WM_TEST_HANDLED = WM_APP + 1;
constexpr UINT WM_TEST_DESTROY_INSIDE = WM_APP + 2;

class TestWindow : public CWindowImpl<TestWindow> {
 public:
  BOOL ProcessWindowMessage(HWND window, UINT message, WPARAM, LPARAM, LRESULT& result, DWORD) override {
    seen.push_back(message);
    if (message == WM_TEST_HANDLED) {
      result = 42;
      return TRUE;
    }
    if (message == WM_TEST_DESTROY_INSIDE) {
      ::DestroyWindow(window);
      finalCallsInsideHandler = finalCalls;
      result = 7;
      return TRUE;
    }
    return FALSE;
  }
  void OnFinalMessage(HWND window) override {
    ++finalCalls;
    finalWindow = window;
    handleAtFinal = m_hWnd;
  }
  std::vector<UINT> seen;
  int finalCalls = 0;
  int finalCallsInsideHandler = -1;
  HWND finalWindow = nullptr;
  HWND handleAtFinal = reinterpret_cast<HWND>(1);
};

HWND NewEdit() {
  return ::CreateWindowExW(0, L"EDIT", L"text", WS_OVERLAPPEDWINDOW, 0, 0, 100, 50, nullptr, nullptr,
                           ::GetModuleHandleW(nullptr), nullptr);
}

TEST(WindowImpl, MessagesReachTheObjectThenThePreviousProcedure) {
  HWND window = NewEdit();
  TestWindow object;
  ASSERT_TRUE(object.SubclassWindow(window));
  EXPECT_EQ(object.m_hWnd, window);
  EXPECT_EQ(::SendMessageW(window, WM_TEST_HANDLED, 0, 0), 42);
  // Unhandled: the edit control still answers its own messages.
  EXPECT_EQ(::SendMessageW(window, WM_GETTEXTLENGTH, 0, 0), 4);
  EXPECT_EQ(object.seen, (std::vector<UINT>{WM_TEST_HANDLED, WM_GETTEXTLENGTH}));

  ::DestroyWindow(window);
  EXPECT_EQ(object.finalCalls, 1);
  EXPECT_EQ(object.finalWindow, window);
  EXPECT_EQ(object.handleAtFinal, nullptr);
  EXPECT_EQ(object.seen.back(), static_cast<UINT>(WM_NCDESTROY));
}

TEST(WindowImpl, ADestroyInsideAMessageEndsTheBindingWhenThatMessageReturns) {
  HWND window = NewEdit();
  TestWindow object;
  ASSERT_TRUE(object.SubclassWindow(window));
  EXPECT_EQ(::SendMessageW(window, WM_TEST_DESTROY_INSIDE, 0, 0), 7);
  EXPECT_EQ(object.finalCallsInsideHandler, 0);
  EXPECT_EQ(object.finalCalls, 1);
  EXPECT_EQ(object.m_hWnd, nullptr);
}

TEST(WindowImpl, AnObjectGoneBeforeItsWindowLeavesTheWindowWorking) {
  HWND window = NewEdit();
  {
    TestWindow object;
    ASSERT_TRUE(object.SubclassWindow(window));
    TestWindow second;
    EXPECT_FALSE(object.SubclassWindow(window));  // one window per object
    EXPECT_TRUE(second.SubclassWindow(window));   // several objects on one window
    EXPECT_EQ(::SendMessageW(window, WM_TEST_HANDLED, 0, 0), 42);
    EXPECT_EQ(object.seen.size(), 0u);  // the last one bound sees messages first
  }
  EXPECT_EQ(::SendMessageW(window, WM_GETTEXTLENGTH, 0, 0), 4);
  EXPECT_TRUE(::DestroyWindow(window));
}

class OwnClassWindow : public CWindowImpl<OwnClassWindow> {
 public:
  static const wchar_t* ClassName() { return L"VantoloTestOwnClass"; }
  BOOL ProcessWindowMessage(HWND, UINT message, WPARAM, LPARAM, LRESULT& result, DWORD) override {
    seen.push_back(message);
    result = 0;
    return message == WM_TEST_HANDLED;
  }
  void OnFinalMessage(HWND) override { ++finalCalls; }
  std::vector<UINT> seen;
  int finalCalls = 0;
};

TEST(WindowImpl, AWindowOfItsOwnClassSeesItsCreation) {
  OwnClassWindow object;
  HWND window = object.Create(nullptr, RECT{0, 0, 100, 50}, L"own", WS_OVERLAPPEDWINDOW);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(object.m_hWnd, window);
  EXPECT_NE(std::find(object.seen.begin(), object.seen.end(), static_cast<UINT>(WM_NCCREATE)), object.seen.end());
  EXPECT_NE(std::find(object.seen.begin(), object.seen.end(), static_cast<UINT>(WM_CREATE)), object.seen.end());
  EXPECT_EQ(object.Create(nullptr, RECT{0, 0, 10, 10}, L"again", WS_OVERLAPPEDWINDOW), nullptr);

  // A second object of the class gets its own window and messages.
  OwnClassWindow second;
  HWND secondWindow = second.Create(nullptr, RECT{0, 0, 100, 50}, L"second", WS_OVERLAPPEDWINDOW);
  ASSERT_NE(secondWindow, nullptr);
  size_t seenBefore = object.seen.size();
  ::SendMessageW(secondWindow, WM_TEST_HANDLED, 0, 0);
  EXPECT_EQ(object.seen.size(), seenBefore);
  EXPECT_EQ(second.seen.back(), static_cast<UINT>(WM_TEST_HANDLED));

  ::DestroyWindow(window);
  ::DestroyWindow(secondWindow);
  EXPECT_EQ(object.finalCalls, 1);
  EXPECT_EQ(second.finalCalls, 1);
}

}  // namespace
