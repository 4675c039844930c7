// The host window's notifications, through the real handler and tab, with a
// control that raises events on request.
#include "atl/ax_host_win.h"
#include "browser/custom_handler_win.h"
#include "tests/scripted/handler_fixture.h"

namespace {

using HostWindowTest = HandlerTest;

TEST_F(HostWindowTest, TitleChangesAreSentWithTheTabsId) {
  int32_t id = CreateTab();
  ASSERT_EQ(id, 1);
  Raise(id, 113, L"Caf\u00e9 \u2603");
  Raise(id, 113, L"Caf\u00e9 \u2603");  // repeated titles are not filtered
  std::vector<Json::Value> sent = Sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0]["type"], "TITLE_CHANGE");
  EXPECT_EQ(sent[0]["newTitle"], "Caf\xc3\xa9 \xe2\x98\x83");
  EXPECT_EQ(sent[0]["hostWindowId"], 1);
  EXPECT_EQ(sent[1], sent[0]);
}

// A null text and a URL that is no string are sent as the empty string.
TEST_F(HostWindowTest, TextsThatCannotBeSentAsTheyAreBecomeEmpty) {
  int32_t id = CreateTab();
  HRESULT result = E_UNEXPECTED;
  VARIANT title[1];
  DISPPARAMS single = {title, nullptr, 1, 0};
  title[0].vt = VT_BSTR;
  title[0].bstrVal = nullptr;
  Scripted(id)->RaiseRaw(113, &single, &result);
  title[0].vt = VT_I4;
  title[0].lVal = 7;
  Scripted(id)->RaiseRaw(113, &single, &result);

  VARIANT complete[2];
  complete[1].vt = VT_DISPATCH;
  complete[1].pdispVal = Window(id)->webBrowser;
  complete[0].vt = VT_I4;
  complete[0].lVal = 3;
  DISPPARAMS completeParams = {complete, nullptr, 2, 0};
  Scripted(id)->RaiseRaw(252, &completeParams, &result);

  std::vector<Json::Value> sent = Sent();
  ASSERT_EQ(Types(sent), (std::vector<std::string>{"TITLE_CHANGE", "TITLE_CHANGE", "NAVIGATE_COMPLETE"}));
  EXPECT_EQ(sent[0]["newTitle"], "");
  EXPECT_EQ(sent[1]["newTitle"], "");
  EXPECT_EQ(sent[2]["url"], "");
}

TEST_F(HostWindowTest, OnlyTopLevelNavigationsComplete) {
  int32_t id = CreateTab();
  Raise(id, 252, L"http://frame.test/", /*fromFrame=*/true);
  EXPECT_TRUE(Sent().empty());

  Send(R"({"type":"NAVIGATE","hostWindowId":1,"url":"http://page.test/#frame=http://frame.test/"})");
  std::vector<Json::Value> sent = SentUntil("TITLE_CHANGE");
  ASSERT_EQ(Types(sent), (std::vector<std::string>{"NAVIGATE_COMPLETE", "TITLE_CHANGE"}));
  EXPECT_EQ(sent[0]["url"], "http://page.test/#frame=http://frame.test/");
  EXPECT_EQ(sent[0]["hostWindowId"], id);
}

TEST_F(HostWindowTest, EveryTopLevelDocumentGetsTheUIHandler) {
  int32_t id = CreateTab();
  for (const char* url : {"http://one.test/", "http://two.test/"}) {
    SCOPED_TRACE(url);
    Send(std::string(R"({"type":"NAVIGATE","hostWindowId":1,"url":")") + url + "\"}");
    SentUntil("NAVIGATE_COMPLETE");
    CComPtr<IUnknown> installed;
    ASSERT_EQ(Scripted(id)->GetUIHandler(installed.Receive()), S_OK);
    ASSERT_TRUE(Window(id)->UIHandler());
    EXPECT_TRUE(IsSameObject(installed, Window(id)->UIHandler()));
  }
  // The document's host flags come from our handler.
  DOCHOSTUIINFO info = {sizeof info};
  EXPECT_EQ(Window(id)->UIHandler()->GetHostInfo(&info), S_OK);
  EXPECT_EQ(info.dwFlags, CUSTOM_HOST_FLAGS);
}

TEST_F(HostWindowTest, TheDocumentWindowIsSubclassedOnceAndSeesItsMessages) {
  int32_t id = CreateTab();
  EXPECT_EQ(Window(id)->DocumentWindow(), nullptr);
  Raise(id, 252, L"http://early.test/");  // no document windows yet: nothing to attach
  EXPECT_EQ(Window(id)->DocumentWindow(), nullptr);
  Sent();

  Send(R"({"type":"NAVIGATE","hostWindowId":1,"url":"http://page.test/"})");
  SentUntil("NAVIGATE_COMPLETE");
  HWND document = Window(id)->m_hWnd;
  for (int level = 0; level < 3; ++level) document = ::GetWindow(document, GW_CHILD);
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(Window(id)->DocumentWindow(), document);

  // Its own procedure still runs: a text set through the subclass arrives.
  ASSERT_TRUE(::SetWindowTextW(document, L"still answering"));
  wchar_t text[32] = L"";
  ::GetWindowTextW(document, text, 32);
  EXPECT_STREQ(text, L"still answering");

  // It is attached once: when the control builds new document windows, the
  // new one is left alone.
  ::DestroyWindow(::GetParent(document));
  EXPECT_EQ(Window(id)->DocumentWindow(), nullptr);
  Send(R"({"type":"NAVIGATE","hostWindowId":1,"url":"http://next.test/"})");
  SentUntil("NAVIGATE_COMPLETE");
  HWND replaced = Window(id)->m_hWnd;
  for (int level = 0; level < 3 && replaced != nullptr; ++level) replaced = ::GetWindow(replaced, GW_CHILD);
  EXPECT_NE(replaced, nullptr);
  EXPECT_EQ(Window(id)->DocumentWindow(), nullptr);
}

TEST_F(HostWindowTest, WindowClosingIsToldAndTheWindowStays) {
  int32_t id = CreateTab();
  Send(R"({"type":"NAVIGATE","hostWindowId":1,"url":"http://page.test/#close"})");
  std::vector<Json::Value> sent = SentUntil("WINDOW_CLOSING");
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back(), ParseFrame(R"({"type":"WINDOW_CLOSING","hostWindowId":1})"));
  EXPECT_EQ(State(id).closedByPage, 1);
  EXPECT_TRUE(::IsWindow(Window(id)->m_hWnd));

  // The tab keeps answering.
  Send(R"({"type":"NAVIGATE","hostWindowId":1,"url":"http://after.test/"})");
  sent = SentUntil("NAVIGATE_COMPLETE");
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent[0]["url"], "http://after.test/");

  // A cancel flag that arrives set is cleared; without one the page still
  // gets its notice.
  VARIANT_BOOL cancel = VARIANT_TRUE;
  VARIANT closing[2];
  closing[1].vt = VT_BOOL;
  closing[1].boolVal = VARIANT_FALSE;
  closing[0].vt = VT_BYREF | VT_BOOL;
  closing[0].pboolVal = &cancel;
  DISPPARAMS params = {closing, nullptr, 2, 0};
  HRESULT result = E_UNEXPECTED;
  Scripted(id)->RaiseRaw(263, &params, &result);
  EXPECT_EQ(cancel, VARIANT_FALSE);
  closing[0].pboolVal = nullptr;
  Scripted(id)->RaiseRaw(263, &params, &result);
  EXPECT_EQ(result, S_OK);
  EXPECT_EQ(Types(Sent()), (std::vector<std::string>{"WINDOW_CLOSING", "WINDOW_CLOSING"}));
}

TEST_F(HostWindowTest, WithPopupsOnANewWindowOpensInANewTabThatSpeaksForItself) {
  Send(R"({"type":"OPTIONS","options":{"enable-chrome-popups":true}})");
  int32_t opener = CreateTab();
  Send(R"({"type":"NAVIGATE","hostWindowId":1,"url":"http://opener.test/#newwindow=http://popup.test/#title=Pop"})");
  std::vector<Json::Value> sent;
  PumpUntil([&] {
    for (Json::Value& message : Sent()) sent.push_back(message);
    return sent.size() >= 5;
  });
  std::vector<std::string> seen;
  for (const Json::Value& message : sent)
    seen.push_back(message["type"].asString() + " " + message["hostWindowId"].asString());
  // The opener announces the popup; the popup's own page reports under its own id.
  ASSERT_EQ(seen, (std::vector<std::string>{"NAVIGATE_COMPLETE 1", "TITLE_CHANGE 1", "NEW_WINDOW 1",
                                            "NAVIGATE_COMPLETE 2", "TITLE_CHANGE 2"}));
  EXPECT_EQ(sent[2], ParseFrame(R"({"type":"NEW_WINDOW","hostWindowId":1,"url":"http://popup.test/#title=Pop",
                                   "features":"","popupHostWindowId":2})"));
  EXPECT_EQ(sent[3]["url"], "http://popup.test/#title=Pop");
  EXPECT_EQ(sent[4]["newTitle"], "Pop");
  ASSERT_NE(handler->Tabs().Find(2), nullptr);
  EXPECT_EQ(::GetAncestor(Window(2)->m_hWnd, GA_PARENT), ::GetDesktopWindow());
  EXPECT_FALSE(::IsWindowVisible(Window(2)->m_hWnd));
  EXPECT_EQ(State(opener).defaultNewWindows, 0);
  EXPECT_EQ(State(2).navigations, 1);

  // Never docked, it is shown where it is when its tab is activated.
  Send(R"({"type":"TABACTIVATED","hostWindowId":2})");
  EXPECT_TRUE(::IsWindowVisible(Window(2)->m_hWnd));
  EXPECT_TRUE(Sent().empty());

  // The popup took the id in between.
  EXPECT_EQ(CreateTab(), 3);
}

TEST_F(HostWindowTest, WithoutPopupsTheControlKeepsItsNewWindows) {
  for (const char* options : {"{}", R"({"enable-chrome-popups":false})", R"({"enable-chrome-popups":""})",
                              R"({"enable-chrome-popups":0})", R"({"enable-chrome-popups":null})"}) {
    SCOPED_TRACE(options);
    Send(std::string(R"({"type":"OPTIONS","options":)") + options + "}");
    int32_t id = CreateTab();
    ScriptedEventOutcome outcome = Raise(id, 273, L"http://popup.test/");
    EXPECT_EQ(outcome.newWindow, nullptr);
    EXPECT_EQ(outcome.cancel, VARIANT_FALSE);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(handler->Tabs().Count(), static_cast<size_t>(id));
  }
}

// The switch is read like "only-auto-urls": a non-empty text is on.
TEST_F(HostWindowTest, PopupsAreOnForAnyNonEmptyOrNonZeroSwitch) {
  for (const char* options : {R"({"enable-chrome-popups":"yes"})", R"({"enable-chrome-popups":2})",
                              R"({"enable-chrome-popups":[0]})"}) {
    SCOPED_TRACE(options);
    Send(std::string(R"({"type":"OPTIONS","options":)") + options + "}");
    int32_t id = CreateTab();
    ScriptedEventOutcome outcome = Raise(id, 273, L"http://popup.test/");
    EXPECT_NE(outcome.newWindow, nullptr);
    if (outcome.newWindow != nullptr) outcome.newWindow->Release();
    std::vector<Json::Value> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["type"], "NEW_WINDOW");
    EXPECT_EQ(sent[0]["popupHostWindowId"], id + 1);
  }
}

TEST_F(HostWindowTest, NewWindowsReportTheLastEvaluatedFeatures) {
  Send(R"({"type":"OPTIONS","options":{"enable-chrome-popups":true}})");
  int32_t id = CreateTab();
  CComPtr<INewWindowManager> manager;
  CComPtr<IServiceProvider> services = QueryAs<IServiceProvider>(Window(id)->Identity());
  ASSERT_EQ(services->QueryService(SID_SNewWindowManager, IID_INewWindowManager, manager.ReceiveVoid()), S_OK);

  std::vector<std::string> reported;
  auto openWindow = [&] {
    ScriptedEventOutcome outcome = Raise(id, 273, L"http://popup.test/");
    EXPECT_NE(outcome.newWindow, nullptr);
    if (outcome.newWindow != nullptr) outcome.newWindow->Release();
    for (const Json::Value& message : Sent()) reported.push_back(message["features"].asString());
  };
  openWindow();
  EXPECT_EQ(manager->EvaluateNewWindow(L"http://popup.test/", L"", L"", L"width=300,height=200", FALSE, 0, 0), E_FAIL);
  openWindow();
  openWindow();
  EXPECT_EQ(manager->EvaluateNewWindow(L"http://popup.test/", L"", L"", nullptr, FALSE, 0, 0), E_FAIL);
  openWindow();
  EXPECT_EQ(reported, (std::vector<std::string>{"", "width=300,height=200", "width=300,height=200", ""}));
}

// The host windows of this thread that sit under the desktop: popups.
int PopupWindows() {
  int count = 0;
  for (HWND window = ::GetWindow(::GetDesktopWindow(), GW_CHILD); window != nullptr;
       window = ::GetWindow(window, GW_HWNDNEXT)) {
    wchar_t name[64] = L"";
    ::GetClassNameW(window, name, 64);
    if (::GetWindowThreadProcessId(window, nullptr) == ::GetCurrentThreadId() &&
        std::wstring(name) == AX_HOST_WINDOW_CLASS)
      ++count;
  }
  return count;
}

// A popup whose control cannot give its application object cannot be named
// as the new window's browser: no tab and no window are left of it, the
// control keeps the new window, and the id stays used up.
TEST_F(HostWindowTest, APopupWithoutItsApplicationObjectLeavesNothingBehind) {
  Send(R"({"type":"OPTIONS","options":{"enable-chrome-popups":true}})");
  int32_t opener = CreateTab();
  ::SetEnvironmentVariableW(SCRIPTED_BROWSER_FAIL_VARIABLE, L"application");
  ScriptedEventOutcome outcome = Raise(opener, 273, L"http://popup.test/");
  ::SetEnvironmentVariableW(SCRIPTED_BROWSER_FAIL_VARIABLE, nullptr);
  EXPECT_EQ(outcome.newWindow, nullptr);
  EXPECT_EQ(outcome.cancel, VARIANT_FALSE);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(handler->Tabs().Count(), 1u);
  EXPECT_EQ(handler->Tabs().Find(opener + 1), nullptr);
  EXPECT_EQ(PopupWindows(), 0);

  outcome = Raise(opener, 273, L"http://popup.test/");
  ASSERT_NE(outcome.newWindow, nullptr);
  outcome.newWindow->Release();
  std::vector<Json::Value> sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["popupHostWindowId"], opener + 2);
  EXPECT_EQ(PopupWindows(), 1);
}

// With nowhere to name the new browser no popup tab is made.
TEST_F(HostWindowTest, ANewWindowWithoutItsOutArgumentsMakesNoTab) {
  Send(R"({"type":"OPTIONS","options":{"enable-chrome-popups":true}})");
  int32_t id = CreateTab();
  VARIANT empties[5];
  for (VARIANT& argument : empties) argument.vt = VT_EMPTY;
  DISPPARAMS params = {empties, nullptr, 5, 0};
  HRESULT result = E_UNEXPECTED;
  Scripted(id)->RaiseRaw(273, &params, &result);
  EXPECT_EQ(result, S_OK);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(handler->Tabs().Count(), 1u);
  EXPECT_EQ(CreateTab(), 2);
}

// The control may keep the window object after the handler and its tabs are
// gone; its events must then go nowhere.
TEST_F(HostWindowTest, AWindowOutlivingItsTabSendsNothing) {
  int32_t id = CreateTab();
  CComPtr<IUnknown> window(Window(id)->Identity());
  CComPtr<IScriptedBrowser> scripted = Scripted(id);
  CHostWindow* hostWindow = Window(id);
  handler.reset();
  EXPECT_FALSE(hostWindow->HasTab());
  // A placement timer that fires now finds no tab to hand it to.
  ASSERT_TRUE(::IsWindow(hostWindow->m_hWnd));
  EXPECT_EQ(::SendMessageW(hostWindow->m_hWnd, WM_TIMER, DockPlacement::PLACEMENT_TIMER, 0), 0);
  ScriptedEventOutcome outcome = {};
  EXPECT_EQ(scripted->RaiseEvent(113, L"late", 0, VARIANT_FALSE, FALSE, &outcome), S_OK);
  EXPECT_EQ(scripted->RaiseEvent(263, L"", 0, VARIANT_FALSE, FALSE, &outcome), S_OK);
  EXPECT_EQ(outcome.cancel, VARIANT_FALSE);
  EXPECT_TRUE(Sent().empty());
}

}  // namespace
