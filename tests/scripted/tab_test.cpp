// Tab creation and the tab commands, through the real handler.
#include "tests/scripted/handler_fixture.h"

namespace {

using TabTest = HandlerTest;

TEST_F(TabTest, CreateGivesIncreasingIdsAndAHiddenChildOfTheMainWindow) {
  Send(R"({"type":"CREATE","anchorColor":[255,0,0],"_callId":7})");
  std::vector<Json::Value> sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], ParseFrame(R"({"type":"CREATE_SUCCESS","hostWindowId":1,"_responseId":7})"));
  EXPECT_EQ(handler->AnchorColor(), 0x000000FFu);
  EXPECT_EQ(CreateTab(), 2);

  HWND window = Window(1)->m_hWnd;
  EXPECT_EQ(::GetParent(window), mainWindow.hwnd);
  EXPECT_FALSE(::IsWindowVisible(window));
  RECT rect;
  ::GetWindowRect(window, &rect);
  EXPECT_EQ(rect.right - rect.left, 0);
  EXPECT_EQ(Tab(1).HostWindowId(), 1);
  EXPECT_TRUE(Window(1)->BelongsTo(Tab(1)));

  // Documents may offer form autocomplete.
  CComPtr<IAxWinAmbientDispatch> ambient;
  ASSERT_EQ(Window(1)->QueryHost(ambient.Receive()), S_OK);
  DWORD flags = 0;
  ASSERT_EQ(ambient->get_DocHostFlags(&flags), S_OK);
  EXPECT_NE(flags & DOCHOSTUIFLAG_ENABLE_FORMS_AUTOCOMPLETE, 0u);
}

TEST_F(TabTest, AFailedCreateAnswersEFailedLeavesAGapAndNoWindow) {
  for (const wchar_t* step : {L"create", L"webbrowser"}) {
    SCOPED_TRACE(testing::Message() << "failing step " << step);
    ::SetEnvironmentVariableW(SCRIPTED_BROWSER_FAIL_VARIABLE, step);
    Send(R"({"type":"CREATE","anchorColor":[1,2,3]})");
    ::SetEnvironmentVariableW(SCRIPTED_BROWSER_FAIL_VARIABLE, nullptr);
    EXPECT_EQ(Types(Sent()), std::vector<std::string>{"E_FAILED"});
    EXPECT_EQ(handler->Tabs().Count(), 0u);
    EXPECT_EQ(::GetWindow(mainWindow.hwnd, GW_CHILD), nullptr);
  }
  EXPECT_EQ(handler->AnchorColor(), 0x00030201u);  // set before the creation
  EXPECT_EQ(CreateTab(), 3);
}

TEST_F(TabTest, IdsAreNeverReusedWhenTheRangeIsUsedUp) {
  handler = std::make_unique<CNMHandler>(mainWindow.hwnd, INVALID_HANDLE_VALUE, writeEnd.Get(), nullptr, INT32_MAX - 1);
  EXPECT_EQ(CreateTab(), INT32_MAX - 1);
  Send(R"({"type":"CREATE"})");
  EXPECT_EQ(Types(Sent()), std::vector<std::string>{"E_FAILED"});
  CTab* popup = nullptr;
  int32_t popupId = 0;
  EXPECT_TRUE(FAILED(handler->CreatePopupTab(&popup, &popupId)));
  EXPECT_EQ(popup, nullptr);
  EXPECT_EQ(handler->Tabs().Count(), 1u);
  EXPECT_EQ(handler->Tabs().NextId(), INT32_MAX);
}

TEST_F(TabTest, MessagesReachOnlyTheTabTheyName) {
  CreateTab();
  CreateTab();
  Send(R"({"type":"NAVIGATE","hostWindowId":2,"url":"http://two.test/"})");
  std::vector<Json::Value> sent = SentUntil("NAVIGATE_COMPLETE");
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0]["hostWindowId"], 2);
  EXPECT_EQ(State(1).navigations, 0);
  EXPECT_EQ(State(2).navigations, 1);

  // Not routed: no type, an id no tab has, an id that is not a 32-bit integer.
  for (const char* ignored : {R"({"hostWindowId":1,"url":"http://x.test/"})",
                              R"({"type":"NAVIGATE","hostWindowId":3,"url":"http://x.test/"})",
                              R"({"type":"NAVIGATE","hostWindowId":"1","url":"http://x.test/"})",
                              R"({"type":"NAVIGATE","hostWindowId":4294967297,"url":"http://x.test/"})",
                              R"({"type":"NAVIGATE","hostWindowId":0,"url":"http://x.test/"})"}) {
    Send(ignored);
  }
  PumpUntil([] { return false; }, 200);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(State(1).navigations, 0);
  EXPECT_EQ(State(2).navigations, 1);
}

TEST_F(TabTest, NavigateWithoutAStringUrlNavigatesToTheEmptyUrl) {
  int32_t id = CreateTab();
  Send(R"({"type":"NAVIGATE","hostWindowId":1,"url":["http://x.test/"]})");
  SentUntil("NAVIGATE_COMPLETE");
  EXPECT_EQ(State(id).navigations, 1);
  EXPECT_STREQ(State(id).lastUrl, L"");
}

TEST_F(TabTest, DeactivateHidesActivateShowsAndRaisesDetachParksUnderTheMainWindow) {
  int32_t id = CreateTab();
  TestParentWindow chrome;
  HWND window = Window(id)->m_hWnd;
  ::SetParent(window, chrome.hwnd);
  ::MoveWindow(window, 10, 20, 300, 200, FALSE);
  ::ShowWindow(window, SW_SHOW);

  Send(R"({"type":"TABDEACTIVATED","hostWindowId":1})");
  EXPECT_EQ(::GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE, 0);
  EXPECT_EQ(::GetParent(window), chrome.hwnd);

  // Shown again above its siblings, where it was.
  HWND sibling = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, chrome.hwnd, nullptr,
                                   nullptr, nullptr);
  ::SetWindowPos(sibling, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ASSERT_EQ(::GetWindow(chrome.hwnd, GW_CHILD), sibling);
  Send(R"({"type":"TABACTIVATED","hostWindowId":1})");
  EXPECT_NE(::GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE, 0);
  EXPECT_EQ(::GetWindow(chrome.hwnd, GW_CHILD), window);
  RECT rect{};
  ::GetWindowRect(window, &rect);
  ::MapWindowPoints(HWND_DESKTOP, chrome.hwnd, reinterpret_cast<POINT*>(&rect), 2);
  EXPECT_EQ(rect.left, 10);
  EXPECT_EQ(rect.top, 20);
  EXPECT_EQ(rect.right - rect.left, 300);

  Send(R"({"type":"DETACH","hostWindowId":1})");
  EXPECT_EQ(::GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE, 0);
  EXPECT_EQ(::GetParent(window), mainWindow.hwnd);

  // Neither answers; a type the tab does not know changes nothing.
  Send(R"({"type":"PING","hostWindowId":1,"_callId":"p"})");
  Send(R"({"type":"NO_SUCH_COMMAND","hostWindowId":1,"_callId":"n"})");
  EXPECT_EQ(Sent(), std::vector<Json::Value>{ParseFrame(R"({"type":"PONG","_responseId":"p"})")});
  EXPECT_EQ(::GetParent(window), mainWindow.hwnd);
}

// The host window's own timers drive its tab's placement; other ids change
// nothing.
TEST_F(TabTest, TheHostWindowsTimersReachItsPlacement) {
  int32_t id = CreateTab();
  TestParentWindow chrome;
  CComObject<CHostWindow>* host = Window(id);
  ::SetParent(host->m_hWnd, chrome.hwnd);
  Send(R"({"type":"RESIZE","hostWindowId":1,"innerWidth":300,"innerHeight":200})");
  ASSERT_EQ(Tab(id).Placement().PlacementTicks(), 0);

  EXPECT_EQ(::SendMessageW(host->m_hWnd, WM_TIMER, 4242, 0), 0);
  EXPECT_EQ(Tab(id).Placement().PlacementTicks(), 0);
  ::SendMessageW(host->m_hWnd, WM_TIMER, DockPlacement::PLACEMENT_TIMER, 0);
  EXPECT_EQ(Tab(id).Placement().PlacementTicks(), 1);
  RECT rect{};
  ::GetWindowRect(host->m_hWnd, &rect);
  ::MapWindowPoints(HWND_DESKTOP, chrome.hwnd, reinterpret_cast<POINT*>(&rect), 2);
  EXPECT_EQ(rect.left, Tab(id).Placement().Target().left);
  EXPECT_EQ(rect.bottom, Tab(id).Placement().Target().bottom);
  // The first tick scheduled a repaint; its own tick ends it.
  ::SendMessageW(host->m_hWnd, WM_TIMER, DockPlacement::REPAINT_TIMER, 0);
  EXPECT_FALSE(::KillTimer(host->m_hWnd, DockPlacement::REPAINT_TIMER));
  EXPECT_TRUE(Sent().empty());
}

TEST_F(TabTest, SentMessagesCarryTheTabsIdAndLeaveTheCallersMessageAlone) {
  CreateTab();
  int32_t id = CreateTab();
  Json::Value message = ParseFrame(R"({"type":"SOMETHING","hostWindowId":99,"x":[1]})");
  ASSERT_TRUE(Tab(id).SendTabMessage(message));
  ASSERT_TRUE(Tab(id).SendTabType("ONLY_TYPE"));
  EXPECT_EQ(message["hostWindowId"], 99);
  EXPECT_EQ(Sent(), (std::vector<Json::Value>{ParseFrame(R"({"type":"SOMETHING","hostWindowId":2,"x":[1]})"),
                                              ParseFrame(R"({"type":"ONLY_TYPE","hostWindowId":2})")}));
}

}  // namespace
