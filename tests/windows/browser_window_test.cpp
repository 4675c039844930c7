// The browser window with the WebBrowser control this prefix provides.
#include <gtest/gtest.h>

#include "tests/windows/browser_test_support.h"

namespace {

// ole is declared first, so OLE is initialised before the parent and the browser exist and is
// uninitialised after they are gone. hold keeps browser alive for the whole test.
class BrowserWindowTest : public ::testing::Test {
 protected:
  COleInitializer ole;
  TestParentWindow parent;
  TestBrowser* browser = nullptr;
  CComPtr<IUnknown> hold = NewBrowser(&browser);
};

TEST_F(BrowserWindowTest, CreateBringsTheControlUpHidden) {
  RECT rect = {10, 20, 410, 320};
  // The rectangle is 400 by 300 with its corner at 10, 20, and 7 becomes the host window's control
  // id.
  ASSERT_EQ(browser->Create(parent.hwnd, &rect, 7), S_OK);

  EXPECT_TRUE(::IsWindow(browser->m_hWnd));
  EXPECT_EQ(::GetParent(browser->m_hWnd), parent.hwnd);
  EXPECT_EQ(::GetDlgCtrlID(browser->m_hWnd), 7);
  // Create does not make the host window visible.
  EXPECT_FALSE(::IsWindowVisible(browser->m_hWnd));
  wchar_t className[64] = L"";
  ::GetClassNameW(browser->m_hWnd, className, 64);
  EXPECT_STREQ(className, L"AtlAxWin90");
  EXPECT_TRUE(browser->webBrowser);
  // A non-zero cookie shows that the event sink was advised on the control.
  EXPECT_NE(browser->AdviseCookie(), 0u);
  EXPECT_NE(browser->KeyboardHook(), nullptr);
  EXPECT_TRUE(::IsChild(browser->m_hWnd, browser->shellEmbedding.m_hWnd));
  EXPECT_TRUE(browser->shellEmbedding.callbacks);
}

TEST_F(BrowserWindowTest, NavigateReachesBeforeNavigate2ThroughTheSink) {
  ASSERT_EQ(browser->Create(parent.hwnd, nullptr, 1), S_OK);
  ASSERT_TRUE(SUCCEEDED(browser->Navigate(L"http://example.invalid/page")));
  // Events arrive through the message loop, so the test pumps until the first BeforeNavigate2 is
  // logged or the five-second default passes.
  ASSERT_TRUE(PumpUntil([&] { return browser->Count(L"BeforeNavigate2") > 0; }));
  const auto* call = browser->Last(L"BeforeNavigate2");
  EXPECT_EQ(call->values[0], L"top");
  // rfind at position 0 tests only that the reported url starts with the one that was passed.
  EXPECT_EQ(call->values[1].rfind(L"http://example.invalid/page", 0), 0u) << call->values[1];
  // The control passed a cancel pointer, which the recorder logs as cancel.
  EXPECT_EQ(call->values[6], L"cancel");
}

TEST_F(BrowserWindowTest, TheControlsTopWindowReportsItsMovesAndStillMoves) {
  ASSERT_EQ(browser->Create(parent.hwnd, nullptr, 1), S_OK);
  HWND embedding = browser->shellEmbedding.m_hWnd;
  ::SetWindowPos(embedding, nullptr, 0, 0, 321, 123, SWP_NOZORDER | SWP_NOACTIVATE);
  // No pumping is needed here: the position message arrives during SetWindowPos itself.
  ASSERT_GT(browser->Count(L"EmbeddingPosChanging"), 0);
  EXPECT_EQ(browser->Last(L"EmbeddingPosChanging")->values[0], L"321");
  RECT rect;
  ::GetWindowRect(embedding, &rect);
  EXPECT_EQ(rect.right - rect.left, 321);

  // Destroying the parent destroys the embedding window too, and the browser clears its handle to
  // it.
  parent.Destroy();
  EXPECT_EQ(browser->shellEmbedding.m_hWnd, nullptr);
}

TEST_F(BrowserWindowTest, NavigateWithoutControlIsRefused) {
  // Before Create there is no control, so Navigate refuses and no callback runs.
  EXPECT_EQ(browser->Navigate(L"http://example.invalid/"), E_INVALIDARG);
  EXPECT_TRUE(browser->calls.empty());
}

TEST_F(BrowserWindowTest, DestroyingTheParentTearsTheConnectionsDown) {
  ASSERT_EQ(browser->Create(parent.hwnd, nullptr, 1), S_OK);
  HWND host = browser->m_hWnd;
  parent.Destroy();

  EXPECT_FALSE(::IsWindow(host));
  EXPECT_EQ(browser->m_hWnd, nullptr);
  // The cookie, keyboard hook and embedding callbacks are undone by the window's destruction while
  // the test still holds the object.
  EXPECT_EQ(browser->AdviseCookie(), 0u);
  EXPECT_EQ(browser->KeyboardHook(), nullptr);
  EXPECT_FALSE(browser->shellEmbedding.callbacks);
  // Only the test's own reference is left.
  EXPECT_EQ(browser->RefCount(), 1u);
}

TEST_F(BrowserWindowTest, CreateFailuresReturnTheirCodes) {
  // The window cannot be created under a parent that does not exist.
  EXPECT_EQ(browser->Create(reinterpret_cast<HWND>(0x7ff0), nullptr, 1), static_cast<HRESULT>(0x80070578));
  // When creation fails, no host window handle is kept.
  EXPECT_EQ(browser->m_hWnd, nullptr);

  // The last step's result is Create's result; everything before stays.
  TestBrowser* second = nullptr;
  CComPtr<IUnknown> holdSecond = NewBrowser(&second);
  // createdResult makes OnBrowserCreated, the last step, return this code.
  second->createdResult = E_ACCESSDENIED;
  EXPECT_EQ(second->Create(parent.hwnd, nullptr, 1), E_ACCESSDENIED);
  EXPECT_NE(second->KeyboardHook(), nullptr);
  EXPECT_TRUE(second->webBrowser);
}

}  // namespace
