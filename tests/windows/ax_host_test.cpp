// The ActiveX host window class and its host object.
#include <gtest/gtest.h>

#include <exdisp.h>

#include "atl/ax_host_win.h"
#include "tests/windows/browser_test_support.h"

namespace {

constexpr wchar_t WEB_BROWSER[] = L"{8856F961-340A-11D0-A96B-00C04FD705A2}";

// Both AtlAxWinInit calls must succeed. RegisterWindowMessageW returns the same id for the same
// name, so the helpers must hand back the ids of these two names, and the host class must be
// registered under the process module.
TEST(AxHost, TheClassAndItsMessagesAreRegisteredOncePerProcess) {
  ASSERT_TRUE(AtlAxWinInit());
  ASSERT_TRUE(AtlAxWinInit());
  EXPECT_EQ(AtlAxGetHostMessage(), ::RegisterWindowMessageW(L"WM_ATLGETHOST"));
  EXPECT_EQ(AtlAxGetControlMessage(), ::RegisterWindowMessageW(L"WM_ATLGETCONTROL"));
  // GetClassInfoExW requires cbSize to be set before the call.
  WNDCLASSEXW info = {sizeof info};
  EXPECT_TRUE(::GetClassInfoExW(::GetModuleHandleW(nullptr), L"AtlAxWin90", &info));
}

// A host window made straight from the class has a host object but no control until one is created
// through IAxWinHostWindow.
TEST(AxHost, AHostWindowWithoutControlAnswersNoControl) {
  COleInitializer ole;
  TestParentWindow parent;
  AtlAxWinInit();
  HWND window = ::CreateWindowExW(0, L"AtlAxWin90", nullptr, WS_CHILD, 0, 0, 100, 100, parent.hwnd, nullptr,
                                  ::GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  CComPtr<IUnknown> host;
  ASSERT_EQ(AtlAxGetHost(window, host.Receive()), S_OK);
  CComPtr<IUnknown> control;
  EXPECT_EQ(AtlAxGetControl(window, control.Receive()), E_FAIL);

  CComPtr<IAxWinHostWindow> creation = QueryAs<IAxWinHostWindow>(host.Get());
  ASSERT_TRUE(creation);
  // A class id string that does not parse fails, and a null one gives E_INVALIDARG specifically.
  EXPECT_TRUE(FAILED(creation->CreateControlEx(L"{not a class id}", nullptr, nullptr, nullptr, IID_NULL, nullptr)));
  EXPECT_EQ(creation->CreateControlEx(nullptr, nullptr, nullptr, nullptr, IID_NULL, nullptr), E_INVALIDARG);
  // Still usable after the failures.
  ASSERT_EQ(creation->CreateControlEx(WEB_BROWSER, nullptr, nullptr, control.Receive(), IID_NULL, nullptr), S_OK);
  CComPtr<IWebBrowser2> browser;
  EXPECT_EQ(creation->QueryControl(IID_IWebBrowser2, browser.ReceiveVoid()), S_OK);
  // QueryControl must return the same COM identity as the pointer CreateControlEx handed out.
  EXPECT_TRUE(IsSameObject(browser, control));
  ::DestroyWindow(window);
  // Once the window is destroyed, the handle no longer leads to a host and the lookup reports
  // E_INVALIDARG.
  EXPECT_EQ(AtlAxGetHost(window, host.Receive()), E_INVALIDARG);
}

// AtlAxCreateControlEx hosts the control inside a plain STATIC window that was not made from the
// host class, and the control is then found through that window.
TEST(AxHost, AControlCanBeCreatedInAnyWindow) {
  COleInitializer ole;
  TestParentWindow parent;
  CComPtr<IUnknown> host;
  CComPtr<IUnknown> control;
  ASSERT_EQ(AtlAxCreateControlEx(WEB_BROWSER, parent.hwnd, nullptr, host.Receive(), control.Receive(), IID_NULL,
                                 nullptr),
            S_OK);
  CComPtr<IUnknown> asked;
  ASSERT_EQ(AtlAxGetControl(parent.hwnd, asked.Receive()), S_OK);
  EXPECT_TRUE(IsSameObject(asked, control));
  CComPtr<IOleWindow> controlWindow = QueryAs<IOleWindow>(control.Get());
  ASSERT_TRUE(controlWindow);
  HWND embedding = nullptr;
  ASSERT_EQ(controlWindow->GetWindow(&embedding), S_OK);
  // The control's own window is a direct child of the window it was created in.
  EXPECT_EQ(::GetParent(embedding), parent.hwnd);

  // The control follows its host window's size.
  ::SetWindowPos(parent.hwnd, nullptr, 0, 0, 500, 400, SWP_NOZORDER | SWP_NOACTIVATE);
  RECT client, inside;
  ::GetClientRect(parent.hwnd, &client);
  ::GetWindowRect(embedding, &inside);
  // After the parent is resized, the control window's width and height equal the parent's client
  // size.
  EXPECT_EQ(inside.right - inside.left, client.right);
  EXPECT_EQ(inside.bottom - inside.top, client.bottom);
}

}  // namespace
