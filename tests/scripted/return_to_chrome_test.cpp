// Navigations and new windows that the URL rules send back to Chrome.
#include "tests/scripted/handler_fixture.h"

namespace {

class ReturnToChromeTest : public HandlerTest {
 protected:
  void SetUp() override {
    HandlerTest::SetUp();
    Send(R"({"type":"OPTIONS","options":{"only-auto-urls":true,"autourl-list":["http://stay.test/*"],
                                         "enable-chrome-popups":true}})");
    id = CreateTab();
  }
  int32_t id = 0;
};

TEST_F(ReturnToChromeTest, ATopLevelNavigationOutsideTheListIsCancelledAndSentBack) {
  // Sent while the call is dispatched, so it answers the call.
  Send(R"({"type":"NAVIGATE","hostWindowId":1,"url":"http://away.test/","_callId":"n1"})");
  EXPECT_EQ(Sent(), std::vector<Json::Value>{ParseFrame(
                        R"({"type":"RETURN_TO_CHROME","url":"http://away.test/","hostWindowId":1,"_responseId":"n1"})")});
  EXPECT_EQ(State(id).cancelledNavigations, 1);

  Send(R"({"type":"NAVIGATE","hostWindowId":1,"url":"http://stay.test/page"})");
  EXPECT_EQ(Types(SentUntil("NAVIGATE_COMPLETE")), (std::vector<std::string>{"NAVIGATE_COMPLETE", "TITLE_CHANGE"}));
  Send(R"j({"type":"NAVIGATE","hostWindowId":1,"url":"javascript:void(0)"})j");
  EXPECT_EQ(Types(SentUntil("NAVIGATE_COMPLETE")), (std::vector<std::string>{"NAVIGATE_COMPLETE", "TITLE_CHANGE"}));
  EXPECT_EQ(State(id).cancelledNavigations, 1);
}

TEST_F(ReturnToChromeTest, FramesAndUrlsThatAreNoStringsStay) {
  EXPECT_EQ(Raise(id, 250, L"http://away.test/", /*fromFrame=*/true).cancel, VARIANT_FALSE);

  VARIANT seven[7];
  for (VARIANT& argument : seven) argument.vt = VT_EMPTY;
  seven[6].vt = VT_DISPATCH;  // disp, first declared, last in the array
  seven[6].pdispVal = Window(id)->webBrowser;
  seven[5].vt = VT_I4;  // url
  seven[5].lVal = 1;
  VARIANT_BOOL cancel = VARIANT_FALSE;
  seven[0].vt = VT_BYREF | VT_BOOL;
  seven[0].pboolVal = &cancel;
  DISPPARAMS params = {seven, nullptr, 7, 0};
  HRESULT result = E_UNEXPECTED;
  Scripted(id)->RaiseRaw(250, &params, &result);
  EXPECT_EQ(cancel, VARIANT_FALSE);

  // A string URL the rules send back, but no cancel flag: left to the control.
  seven[5].vt = VT_BSTR;
  seven[5].bstrVal = ::SysAllocString(L"http://away.test/");
  seven[0].vt = VT_EMPTY;
  Scripted(id)->RaiseRaw(250, &params, &result);
  ::SysFreeString(seven[5].bstrVal);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(ReturnToChromeTest, ANewWindowOutsideTheListGoesBackToChromeInsteadOfAPopup) {
  CComPtr<IServiceProvider> services = QueryAs<IServiceProvider>(Window(id)->Identity());
  CComPtr<INewWindowManager> manager;
  ASSERT_EQ(services->QueryService(SID_SNewWindowManager, IID_INewWindowManager, manager.ReceiveVoid()), S_OK);
  manager->EvaluateNewWindow(L"http://away.test/", L"", L"", L"width=10", FALSE, 0, 0);

  ScriptedEventOutcome outcome = Raise(id, 273, L"http://away.test/");
  EXPECT_EQ(outcome.cancel, VARIANT_TRUE);
  EXPECT_EQ(outcome.newWindow, nullptr);
  EXPECT_EQ(Sent(), std::vector<Json::Value>{ParseFrame(
                        R"({"type":"NEW_WINDOW","url":"http://away.test/","features":"width=10","hostWindowId":1})")});
  EXPECT_EQ(handler->Tabs().Count(), 1u);

  // One that stays opens in a popup tab.
  outcome = Raise(id, 273, L"http://stay.test/popup");
  EXPECT_EQ(outcome.cancel, VARIANT_FALSE);
  ASSERT_NE(outcome.newWindow, nullptr);
  outcome.newWindow->Release();
  std::vector<Json::Value> sent = Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["popupHostWindowId"], 2);
}

}  // namespace
