// Create's failing steps with a control that fails one step on request.
#include <gtest/gtest.h>
#include <olectl.h>

#include "tests/windows/browser_test_support.h"
#include "tools/windows/scripted_browser/scripted_browser.h"

namespace {

struct FailureCase {
  const wchar_t* step;
  HRESULT expected;
};

TEST(BrowserCreateFailure, EachStepReturnsItsCodeAndTheProcessGoesOn) {
  COleInitializer ole;
  TestParentWindow parent;
  const FailureCase cases[] = {
      {L"create", E_ACCESSDENIED},               // the control cannot be created
      {L"webbrowser", E_NOINTERFACE},            // the control yields no IWebBrowser2
      {L"advise", CONNECT_E_NOCONNECTION},       // no event connection
      {L"window", E_NOTIMPL},                    // the control has no window
  };
  for (const FailureCase& failure : cases) {
    SCOPED_TRACE(testing::Message() << "failing step " << failure.step);
    ::SetEnvironmentVariableW(SCRIPTED_BROWSER_FAIL_VARIABLE, failure.step);
    TestBrowser* browser = nullptr;
    CComPtr<IUnknown> hold = NewBrowser(&browser);
    EXPECT_EQ(browser->Create(parent.hwnd, nullptr, 1), failure.expected);
    EXPECT_TRUE(::IsWindow(browser->m_hWnd));  // nothing done is undone
    EXPECT_EQ(browser->KeyboardHook(), nullptr);
  }
  ::SetEnvironmentVariableW(SCRIPTED_BROWSER_FAIL_VARIABLE, nullptr);

  // Everything still works afterwards.
  TestBrowser* browser = nullptr;
  CComPtr<IUnknown> hold = NewBrowser(&browser);
  ASSERT_EQ(browser->Create(parent.hwnd, nullptr, 1), S_OK);
  parent.Destroy();
  EXPECT_EQ(browser->AdviseCookie(), 0u);
}

}  // namespace
