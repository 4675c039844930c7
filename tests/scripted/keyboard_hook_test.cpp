// The thread message hook that feeds the control its keys.
#include "tests/scripted/scripted_fixture.h"

namespace {

class KeyboardHookTest : public ScriptedBrowserTest {
 protected:
  // Posts a key to `window` and retrieves it as the message loop would.
  static MSG RetrieveKey(HWND window, WPARAM key, UINT removal = PM_REMOVE) {
    ::PostMessageW(window, WM_KEYDOWN, key, 0);
    MSG message = {};
    ::PeekMessageW(&message, window, 0, 0, removal);
    return message;
  }
};

TEST_F(KeyboardHookTest, AKeyTheControlTranslatesBecomesANullMessage) {
  scripted->SetClaimedKey(VK_F5);
  HWND inside = browser->shellEmbedding.m_hWnd;

  EXPECT_EQ(RetrieveKey(inside, VK_F5).message, static_cast<UINT>(WM_NULL));
  MSG other = RetrieveKey(inside, VK_F6);
  EXPECT_EQ(other.message, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_EQ(other.wParam, static_cast<WPARAM>(VK_F6));
  EXPECT_EQ(State().claimedKeys, 1);
  EXPECT_EQ(State().offeredKeys, 2);
  EXPECT_EQ(browser->keysOffered, (std::vector<WPARAM>{VK_F5, VK_F6}));
}

TEST_F(KeyboardHookTest, KeysForTheHostWindowItselfAreNeverOffered) {
  scripted->SetClaimedKey(VK_F5);
  EXPECT_EQ(RetrieveKey(browser->m_hWnd, VK_F5).message, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_EQ(RetrieveKey(parent.hwnd, VK_F5).message, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_EQ(State().offeredKeys, 0);
  EXPECT_TRUE(browser->keysOffered.empty());
}

TEST_F(KeyboardHookTest, WithTwoWindowsOnlyTheRightOneSeesAMessage) {
  TestBrowser* second = nullptr;
  CComPtr<IUnknown> holdSecond = NewBrowser(&second);
  RECT rect = {0, 0, 200, 100};
  ASSERT_EQ(second->Create(parent.hwnd, &rect, 2), S_OK);
  auto secondScripted = QueryAs<IScriptedBrowser>(second->webBrowser.Get());
  ASSERT_TRUE(secondScripted);
  secondScripted->SetClaimedKey(VK_F5);

  EXPECT_EQ(RetrieveKey(second->shellEmbedding.m_hWnd, VK_F5).message, static_cast<UINT>(WM_NULL));
  ScriptedBrowserState secondState = {};
  secondScripted->GetState(&secondState);
  EXPECT_EQ(secondState.offeredKeys, 1);
  EXPECT_EQ(State().offeredKeys, 0);
  EXPECT_TRUE(browser->keysOffered.empty());
  EXPECT_EQ(second->keysOffered.size(), 1u);
}

TEST_F(KeyboardHookTest, AKeyThePreTranslationTakesNeverReachesTheControl) {
  browser->swallowedKey = VK_ADD;
  EXPECT_EQ(RetrieveKey(browser->shellEmbedding.m_hWnd, VK_ADD).message, static_cast<UINT>(WM_NULL));
  EXPECT_EQ(State().offeredKeys, 0);
}

TEST_F(KeyboardHookTest, AMessagePeekedAndThenRemovedIsOfferedTwice) {
  HWND inside = browser->shellEmbedding.m_hWnd;
  EXPECT_EQ(RetrieveKey(inside, VK_F6, PM_NOREMOVE).message, static_cast<UINT>(WM_KEYDOWN));
  MSG removed = {};
  ::PeekMessageW(&removed, inside, 0, 0, PM_REMOVE);
  EXPECT_EQ(removed.message, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_EQ(State().offeredKeys, 2);
}

TEST_F(KeyboardHookTest, TheHookGoesWithTheWindow) {
  parent.Destroy();
  EXPECT_EQ(browser->KeyboardHook(), nullptr);
  EXPECT_EQ(browser->AdviseCookie(), 0u);
  // The control's sinks are gone: events raised now reach nothing.
  Raise(113, L"after");
  EXPECT_EQ(browser->Count(L"TitleChange"), 0);
}

}  // namespace
