// The event sink with a control that raises events on request.
#include "browser/custom_handler_win.h"
#include "tests/scripted/scripted_fixture.h"

namespace {

struct EventCase {
  DISPID id;
  const wchar_t* text;
  long number;
  VARIANT_BOOL flag;
  const wchar_t* callback;
  std::vector<std::wstring> arguments;
};

const EventCase HANDLED_EVENTS[] = {
    {259, L"http://a.test/", 0, VARIANT_FALSE, L"DocumentComplete", {L"top", L"http://a.test/"}},
    {102, L"Loading", 0, VARIANT_FALSE, L"StatusTextChange", {L"Loading"}},
    {108, L"", 5, VARIANT_FALSE, L"ProgressChange", {L"5", L"50"}},
    {105, L"", 2, VARIANT_TRUE, L"CommandStateChange", {L"2", L"-1"}},
    {106, L"", 0, VARIANT_FALSE, L"DownloadBegin", {}},
    {104, L"", 0, VARIANT_FALSE, L"DownloadComplete", {}},
    {113, L"A title \u00e9", 0, VARIANT_FALSE, L"TitleChange", {L"A title \u00e9"}},
    {112, L"prop", 0, VARIANT_FALSE, L"PropertyChange", {L"prop"}},
    {250, L"http://b.test/", 4, VARIANT_FALSE, L"BeforeNavigate2",
     {L"top", L"http://b.test/", L"#4", L"", L"<vt 0>", L"", L"cancel"}},
    {252, L"http://c.test/", 0, VARIANT_FALSE, L"NavigateComplete2", {L"top", L"http://c.test/"}},
    {273, L"http://d.test/", 6, VARIANT_FALSE, L"NewWindow3", {L"ppDisp", L"cancel", L"6", L"", L"http://d.test/"}},
    {253, L"", 0, VARIANT_FALSE, L"Quit", {}},
    {254, L"", 0, VARIANT_TRUE, L"Visible", {L"-1"}},
    {255, L"", 0, VARIANT_FALSE, L"ToolBar", {L"0"}},
    {256, L"", 0, VARIANT_TRUE, L"MenuBar", {L"-1"}},
    {257, L"", 0, VARIANT_TRUE, L"StatusBar", {L"-1"}},
    {258, L"", 0, VARIANT_TRUE, L"FullScreen", {L"-1"}},
    {260, L"", 0, VARIANT_TRUE, L"TheaterMode", {L"-1"}},
    {271, L"http://e.test/", 404, VARIANT_FALSE, L"NavigateError", {L"top", L"http://e.test/", L"", L"#404", L"cancel"}},
    {263, L"", 0, VARIANT_TRUE, L"WindowClosing", {L"-1", L"cancel"}},
};

TEST_F(ScriptedBrowserTest, EveryHandledEventReachesItsCallbackWithItsArguments) {
  for (const EventCase& event : HANDLED_EVENTS) {
    SCOPED_TRACE(event.callback);
    browser->calls.clear();
    ScriptedEventOutcome outcome = Raise(event.id, event.text, event.number, event.flag);
    EXPECT_EQ(outcome.invokeResult, S_OK);
    std::vector<std::wstring> names;
    for (const auto& call : browser->calls)
      if (call.name != L"TopNavigateComplete") names.push_back(call.name);
    ASSERT_EQ(names, std::vector<std::wstring>{event.callback});
    EXPECT_EQ(browser->Last(event.callback)->values, event.arguments);
  }
}

TEST_F(ScriptedBrowserTest, EventsOutsideTheTableAreAcknowledgedAndGoNowhere) {
  for (DISPID id : {251 /* NewWindow2 */, 270 /* FileDownload */}) {
    ScriptedEventOutcome outcome = Raise(id);
    EXPECT_EQ(outcome.invokeResult, S_OK) << id;
    EXPECT_EQ(outcome.cancel, VARIANT_FALSE) << id;
    EXPECT_EQ(outcome.newWindow, nullptr) << id;
  }
  HRESULT result = E_UNEXPECTED;
  DISPPARAMS none = {};
  scripted->RaiseRaw(9999, &none, &result);
  EXPECT_EQ(result, S_OK);
  EXPECT_TRUE(browser->calls.empty());
}

TEST_F(ScriptedBrowserTest, OnlyTheTopLevelBrowserCompletesATopLevelNavigation) {
  Raise(252, L"http://frame.test/", 0, VARIANT_FALSE, /*fromFrame=*/true);
  EXPECT_EQ(browser->Last(L"NavigateComplete2")->values[0], L"frame");
  EXPECT_EQ(browser->Count(L"TopNavigateComplete"), 0);

  Raise(252, L"http://top.test/");
  EXPECT_EQ(browser->Last(L"NavigateComplete2")->values[0], L"top");
  EXPECT_EQ(browser->Count(L"TopNavigateComplete"), 1);
}

TEST_F(ScriptedBrowserTest, ACancelWrittenByACallbackReachesTheControl) {
  browser->cancelNavigation = true;
  EXPECT_EQ(Raise(250, L"http://cancel.test/").cancel, VARIANT_TRUE);

  ASSERT_EQ(browser->Navigate(L"http://cancel.test/"), S_OK);
  PumpUntil([] { return false; }, 100);
  EXPECT_EQ(State().cancelledNavigations, 1);
  EXPECT_EQ(State().navigations, 0);
  EXPECT_EQ(browser->Count(L"NavigateComplete2"), 0);
}

TEST_F(ScriptedBrowserTest, WindowClosingByDefaultAnswersDoNotCancel) {
  browser->useDefaultWindowClosing = true;
  VARIANT_BOOL cancel = VARIANT_TRUE;
  VARIANT arguments[2];
  arguments[1].vt = VT_BOOL;  // isChildWindow, first declared, last in the array
  arguments[1].boolVal = VARIANT_FALSE;
  arguments[0].vt = VT_BYREF | VT_BOOL;
  arguments[0].pboolVal = &cancel;
  DISPPARAMS params = {arguments, nullptr, 2, 0};
  HRESULT result = E_UNEXPECTED;
  scripted->RaiseRaw(263, &params, &result);
  EXPECT_EQ(result, S_OK);
  EXPECT_EQ(cancel, VARIANT_FALSE);
}

TEST_F(ScriptedBrowserTest, ANavigationRaisesItsEventsInOrderAndBuildsTheDocumentWindows) {
  NavigateAndWait(L"http://page.test/#title=Hello");
  std::vector<std::wstring> names;
  for (const auto& call : browser->calls) names.push_back(call.name);
  std::vector<std::wstring> expected = {L"BeforeNavigate2",   L"DownloadBegin", L"NavigateComplete2",
                                        L"TopNavigateComplete", L"TitleChange",   L"DocumentComplete",
                                        L"DownloadComplete"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(browser->Last(L"TitleChange")->values[0], L"Hello");
  EXPECT_EQ(std::wstring(State().lastUrl), L"http://page.test/#title=Hello");

  HWND window = browser->m_hWnd;
  for (int level = 0; level < 3 && window != nullptr; ++level) window = ::GetWindow(window, GW_CHILD);
  wchar_t className[64] = L"";
  ::GetClassNameW(window, className, 64);
  EXPECT_STREQ(className, L"Internet Explorer_Server");
}

TEST_F(ScriptedBrowserTest, FrameNavigationsAreNotTopLevel) {
  NavigateAndWait(L"http://page.test/#frame=http://frame.test/");
  int frames = 0;
  for (const auto& call : browser->calls)
    if (call.name == L"NavigateComplete2" && call.values[0] == L"frame") ++frames;
  EXPECT_EQ(frames, 1);
  EXPECT_EQ(browser->Count(L"TopNavigateComplete"), 1);
}

TEST_F(ScriptedBrowserTest, ANewWindowOpensInTheBrowserTheCallbackNames) {
  TestBrowser* popup = nullptr;
  CComPtr<IUnknown> holdPopup = NewBrowser(&popup);
  ASSERT_EQ(popup->Create(parent.hwnd, nullptr, 2), S_OK);
  CComPtr<IDispatch> application;
  ASSERT_EQ(popup->webBrowser->get_Application(application.Receive()), S_OK);
  browser->newWindowTarget = application;

  NavigateAndWait(L"http://opener.test/#newwindow=http://popup.test/");
  EXPECT_EQ(browser->Last(L"NewWindow3")->values[4], L"http://popup.test/");
  ASSERT_TRUE(PumpUntil([&] { return popup->Count(L"DocumentComplete") > 0; }));
  EXPECT_EQ(popup->Last(L"DocumentComplete")->values[1], L"http://popup.test/");
  EXPECT_EQ(State().defaultNewWindows, 0);

  browser->newWindowTarget = nullptr;
  NavigateAndWait(L"http://opener.test/#newwindow=http://elsewhere.test/");
  EXPECT_EQ(State().defaultNewWindows, 1);
}

// Malformed arguments from the control: each is handled as absent.
TEST_F(ScriptedBrowserTest, MalformedArgumentsArriveAsAbsent) {
  HRESULT result = E_UNEXPECTED;
  VARIANT one[1];
  DISPPARAMS single = {one, nullptr, 1, 0};

  one[0].vt = VT_BSTR;
  one[0].bstrVal = nullptr;
  scripted->RaiseRaw(113, &single, &result);
  one[0].vt = VT_EMPTY;
  scripted->RaiseRaw(113, &single, &result);
  one[0].vt = VT_I4;
  one[0].lVal = 7;
  scripted->RaiseRaw(113, &single, &result);
  ASSERT_EQ(browser->Count(L"TitleChange"), 3);
  for (const auto& call : browser->calls) EXPECT_EQ(call.values, std::vector<std::wstring>{L"<null>"});

  // Too few arguments, empty ones, null pointers behind by-reference ones.
  browser->calls.clear();
  browser->useDefaultWindowClosing = true;
  VARIANT seven[7];
  for (VARIANT& argument : seven) argument.vt = VT_EMPTY;
  DISPPARAMS empties = {seven, nullptr, 7, 0};
  scripted->RaiseRaw(250, &empties, &result);
  EXPECT_EQ(browser->Last(L"BeforeNavigate2")->values,
            (std::vector<std::wstring>{L"null", L"<vt 0>", L"<vt 0>", L"<vt 0>", L"<vt 0>", L"<vt 0>", L"no cancel"}));
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  scripted->RaiseRaw(250, &none, &result);
  EXPECT_EQ(browser->Last(L"BeforeNavigate2")->values[1], L"<absent>");
  scripted->RaiseRaw(273, &empties, &result);
  EXPECT_EQ(browser->Last(L"NewWindow3")->values[0], L"no ppDisp");
  EXPECT_EQ(browser->Last(L"NewWindow3")->values[1], L"no cancel");
  VARIANT nullCancel[2];
  nullCancel[1].vt = VT_BOOL;
  nullCancel[1].boolVal = VARIANT_TRUE;
  nullCancel[0].vt = VT_BYREF | VT_BOOL;
  nullCancel[0].pboolVal = nullptr;
  DISPPARAMS closing = {nullCancel, nullptr, 2, 0};
  scripted->RaiseRaw(263, &closing, &result);
  EXPECT_EQ(browser->Last(L"WindowClosing")->values[1], L"no cancel");
  VARIANT nullUrl[2];
  nullUrl[1].vt = VT_DISPATCH;
  nullUrl[1].pdispVal = nullptr;
  nullUrl[0].vt = VT_BYREF | VT_VARIANT;
  nullUrl[0].pvarVal = nullptr;
  DISPPARAMS complete = {nullUrl, nullptr, 2, 0};
  scripted->RaiseRaw(252, &complete, &result);
  EXPECT_EQ(browser->Last(L"NavigateComplete2")->values, (std::vector<std::wstring>{L"null", L"<absent>"}));
  EXPECT_EQ(browser->Count(L"TopNavigateComplete"), 0);
  scripted->RaiseRaw(250, nullptr, &result);
  EXPECT_EQ(result, S_OK);
}

}  // namespace

namespace {

TEST_F(ScriptedBrowserTest, NavigateWithoutAUrlPassesTheEmptyString) {
  ASSERT_EQ(browser->Navigate(nullptr), S_OK);
  ASSERT_NE(browser->Last(L"BeforeNavigate2"), nullptr);
  EXPECT_EQ(browser->Last(L"BeforeNavigate2")->values[1], L"");
}

}  // namespace

namespace {

// What later parts of the host rely on from the control, as the scripted
// control provides it.
TEST_F(ScriptedBrowserTest, TheDocumentTakesAUIHandlerAndZoomIsRecorded) {
  CComPtr<IDispatch> document;
  browser->webBrowser->get_Document(document.Receive());
  EXPECT_FALSE(document);  // no page yet

  NavigateAndWait(L"http://page.test/");
  ASSERT_EQ(browser->webBrowser->get_Document(document.Receive()), S_OK);
  CComPtr<ICustomDoc> custom = QueryAs<ICustomDoc>(document.Get());
  ASSERT_TRUE(custom);
  CComObject<CCustomHandler>* handler = nullptr;
  ASSERT_EQ(CComObject<CCustomHandler>::CreateInstance(&handler), S_OK);
  CComPtr<IDocHostUIHandler> handlerInterface(handler);
  ASSERT_EQ(custom->SetUIHandler(handlerInterface), S_OK);
  CComPtr<IUnknown> recorded;
  ASSERT_EQ(scripted->GetUIHandler(recorded.Receive()), S_OK);
  EXPECT_TRUE(IsSameObject(recorded, handlerInterface));

  // A new document starts without the handler.
  NavigateAndWait(L"http://next.test/");
  EXPECT_EQ(scripted->GetUIHandler(recorded.Receive()), S_FALSE);

  CComVariant percent;
  percent.SetLong(150);
  EXPECT_EQ(browser->webBrowser->ExecWB(OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_DODEFAULT, &percent, nullptr), S_OK);
  EXPECT_EQ(State().opticalZoom, 150);
}

}  // namespace
