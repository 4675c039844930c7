// What the browser window and its document handler answer the control.
#include <gtest/gtest.h>

#include <cstring>

#include "atl/ax_host_win.h"
#include "browser/custom_handler_win.h"
#include "tests/windows/browser_test_support.h"

namespace {

class HostServicesTest : public ::testing::Test {
 protected:
  COleInitializer ole;
  TestBrowser* browser = nullptr;
  CComPtr<IUnknown> hold = NewBrowser(&browser);
};

TEST_F(HostServicesTest, QueryServiceOffersTheSecurityAndNewWindowManagers) {
  IServiceProvider* services = browser;
  CComPtr<IInternetSecurityManager> security;
  ASSERT_EQ(services->QueryService(SID_SInternetSecurityManager, IID_IInternetSecurityManager, security.ReceiveVoid()),
            S_OK);
  EXPECT_EQ(security.Get(), static_cast<IInternetSecurityManager*>(browser));
  CComPtr<INewWindowManager> windows;
  ASSERT_EQ(services->QueryService(SID_SNewWindowManager, IID_INewWindowManager, windows.ReceiveVoid()), S_OK);
  EXPECT_EQ(windows.Get(), static_cast<INewWindowManager*>(browser));
  // The service id picks the service; the interface id what of the object comes back.
  CComPtr<INewWindowManager> viaSecurity;
  EXPECT_EQ(services->QueryService(SID_SInternetSecurityManager, IID_INewWindowManager, viaSecurity.ReceiveVoid()),
            S_OK);

  struct Refused {
    const GUID* service;
    const IID* iid;
  };
  const Refused refused[] = {
      {&SID_SInternetSecurityManager, &IID_IWebBrowser2},  // the object lacks it
      {&IID_IServiceProvider, &IID_IServiceProvider},      // not a service offered
      {&IID_IWebBrowser2, &IID_IUnknown},
  };
  for (const Refused& query : refused) {
    void* out = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(services->QueryService(*query.service, *query.iid, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
  }
  EXPECT_EQ(services->QueryService(SID_SNewWindowManager, IID_INewWindowManager, nullptr), E_POINTER);
}

TEST_F(HostServicesTest, TheSecurityManagerLeavesEveryDecisionAndOutputAlone) {
  IInternetSecurityManager* security = browser;
  BYTE buffer[16];
  std::memset(buffer, 0xAB, sizeof buffer);
  BYTE* policyPointer = buffer;
  DWORD zone = 77;
  DWORD size = 16;
  IInternetSecurityMgrSite* site = reinterpret_cast<IInternetSecurityMgrSite*>(0x55);
  IEnumString* patterns = reinterpret_cast<IEnumString*>(0x66);
  const HRESULT results[] = {
      security->SetSecuritySite(nullptr),
      security->GetSecuritySite(&site),
      security->MapUrlToZone(L"http://a.test/", &zone, 0),
      security->GetSecurityId(L"http://a.test/", buffer, &size, 0),
      security->ProcessUrlAction(L"http://a.test/", URLACTION_SCRIPT_RUN, buffer, sizeof buffer, nullptr, 0, 0, 0),
      security->QueryCustomPolicy(L"http://a.test/", GUID_NULL, &policyPointer, &size, nullptr, 0, 0),
      security->SetZoneMapping(URLZONE_TRUSTED, L"http://a.test", SZM_CREATE),
      security->GetZoneMappings(URLZONE_TRUSTED, &patterns, 0),
  };
  for (HRESULT result : results) EXPECT_EQ(result, INET_E_DEFAULT_ACTION);
  for (BYTE b : buffer) EXPECT_EQ(b, 0xAB);
  EXPECT_EQ(zone, 77u);
  EXPECT_EQ(size, 16u);
  EXPECT_EQ(policyPointer, buffer);
  EXPECT_EQ(site, reinterpret_cast<IInternetSecurityMgrSite*>(0x55));
  EXPECT_EQ(patterns, reinterpret_cast<IEnumString*>(0x66));
}

TEST_F(HostServicesTest, NewWindowsAreLeftToTheControl) {
  EXPECT_EQ(browser->EvaluateNewWindow(L"http://a.test/", nullptr, nullptr, L"width=10", FALSE, 0, 0), E_FAIL);
}

TEST_F(HostServicesTest, TheHostObjectForwardsServiceQueriesToItsSite) {
  TestParentWindow parent;
  ASSERT_EQ(browser->Create(parent.hwnd, nullptr, 1), S_OK);
  CComPtr<IServiceProvider> hostServices;
  ASSERT_EQ(browser->QueryHost(hostServices.Receive()), S_OK);
  CComPtr<INewWindowManager> windows;
  ASSERT_EQ(hostServices->QueryService(SID_SNewWindowManager, IID_INewWindowManager, windows.ReceiveVoid()), S_OK);
  EXPECT_EQ(windows.Get(), static_cast<INewWindowManager*>(browser));
  void* out = nullptr;
  EXPECT_EQ(hostServices->QueryService(IID_IWebBrowser2, IID_IUnknown, &out), E_NOINTERFACE);
}

TEST_F(HostServicesTest, DocHostFlagsAreReadAndWrittenThroughTheHostObject) {
  TestParentWindow parent;
  ASSERT_EQ(browser->Create(parent.hwnd, nullptr, 1), S_OK);
  CComPtr<IAxWinAmbientDispatch> ambient;
  ASSERT_EQ(browser->QueryHost(ambient.Receive()), S_OK);
  DWORD flags = 0;
  ASSERT_EQ(ambient->get_DocHostFlags(&flags), S_OK);
  EXPECT_EQ(flags, static_cast<DWORD>(DOCHOSTUIFLAG_NO3DBORDER));
  ASSERT_EQ(ambient->put_DocHostFlags(flags | DOCHOSTUIFLAG_SCROLL_NO), S_OK);
  ASSERT_EQ(ambient->get_DocHostFlags(&flags), S_OK);
  EXPECT_EQ(flags, static_cast<DWORD>(DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO));

  // The host's own document handler gives the document those flags.
  CComPtr<IDocHostUIHandler> hostHandler;
  ASSERT_EQ(browser->QueryHost(hostHandler.Receive()), S_OK);
  DOCHOSTUIINFO info = {sizeof info};
  ASSERT_EQ(hostHandler->GetHostInfo(&info), S_OK);
  EXPECT_EQ(info.dwFlags, static_cast<DWORD>(DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO));
}

class CustomHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CComObject<CCustomHandler>::CreateInstance(&object), S_OK);
    handler = static_cast<IDocHostUIHandler*>(object);
    commands = QueryAs<IOleCommandTarget>(handler.Get());
    ASSERT_TRUE(commands);
  }
  CComObject<CCustomHandler>* object = nullptr;
  CComPtr<IDocHostUIHandler> handler;
  CComPtr<IOleCommandTarget> commands;
};

TEST_F(CustomHandlerTest, GetHostInfoSetsOnlyTheFlagsAndDoubleClick) {
  DOCHOSTUIINFO info;
  std::memset(&info, 0x5A, sizeof info);
  DOCHOSTUIINFO before = info;
  ASSERT_EQ(handler->GetHostInfo(&info), S_OK);
  EXPECT_EQ(info.dwFlags, 0x844804u);
  EXPECT_EQ(info.dwDoubleClick, 0u);
  EXPECT_EQ(info.cbSize, before.cbSize);
  EXPECT_EQ(info.pchHostCss, before.pchHostCss);
  EXPECT_EQ(info.pchHostNS, before.pchHostNS);
}

TEST_F(CustomHandlerTest, MenusKeysAndDefaultsStayWithTheControlWithNullOutputs) {
  IDispatch* external = reinterpret_cast<IDispatch*>(0x11);
  IDropTarget* drop = reinterpret_cast<IDropTarget*>(0x22);
  LPWSTR translated = reinterpret_cast<LPWSTR>(0x33);
  IDataObject* filtered = reinterpret_cast<IDataObject*>(0x44);
  LPOLESTR key = reinterpret_cast<LPOLESTR>(0x55);
  MSG message = {};
  EXPECT_EQ(handler->ShowContextMenu(0, nullptr, nullptr, nullptr), S_FALSE);
  EXPECT_EQ(handler->ShowUI(0, nullptr, nullptr, nullptr, nullptr), S_FALSE);
  EXPECT_EQ(handler->TranslateAccelerator(&message, nullptr, 0), S_FALSE);
  EXPECT_EQ(handler->GetOptionKeyPath(&key, 0), S_FALSE);
  EXPECT_EQ(handler->GetDropTarget(nullptr, &drop), S_FALSE);
  EXPECT_EQ(handler->GetExternal(&external), S_FALSE);
  EXPECT_EQ(handler->TranslateUrl(0, nullptr, &translated), S_FALSE);
  EXPECT_EQ(handler->FilterDataObject(nullptr, &filtered), S_FALSE);
  // Outputs not filled are null, not what the caller left there.
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(drop, nullptr);
  EXPECT_EQ(external, nullptr);
  EXPECT_EQ(translated, nullptr);
  EXPECT_EQ(filtered, nullptr);
  for (HRESULT result : {handler->HideUI(), handler->UpdateUI(), handler->EnableModeless(TRUE),
                         handler->OnDocWindowActivate(TRUE), handler->OnFrameWindowActivate(TRUE),
                         handler->ResizeBorder(nullptr, nullptr, TRUE)})
    EXPECT_EQ(result, S_OK);
}

TEST_F(CustomHandlerTest, ExecSuppressesScriptErrorsOnlyInTheDocHostGroup) {
  CComVariant out;
  ASSERT_EQ(commands->Exec(&CGID_DOC_HOST_COMMAND_HANDLER, OLECMDID_SHOWSCRIPTERROR, 0, nullptr, &out), S_OK);
  EXPECT_EQ(out.vt, VT_BOOL);
  EXPECT_EQ(out.boolVal, VARIANT_TRUE);

  CComVariant untouched;
  untouched.SetLong(9);
  EXPECT_EQ(commands->Exec(nullptr, OLECMDID_SHOWSCRIPTERROR, 0, nullptr, &untouched), OLECMDERR_E_UNKNOWNGROUP);
  EXPECT_EQ(commands->Exec(&IID_IUnknown, OLECMDID_SHOWSCRIPTERROR, 0, nullptr, &untouched),
            OLECMDERR_E_UNKNOWNGROUP);
  EXPECT_EQ(commands->Exec(&CGID_DOC_HOST_COMMAND_HANDLER, OLECMDID_OPTICAL_ZOOM, 0, nullptr, &untouched),
            OLECMDERR_E_NOTSUPPORTED);
  EXPECT_EQ(untouched.vt, VT_I4);
  EXPECT_EQ(untouched.lVal, 9);
  // No output to write: still answered.
  EXPECT_EQ(commands->Exec(&CGID_DOC_HOST_COMMAND_HANDLER, OLECMDID_SHOWSCRIPTERROR, 0, nullptr, nullptr), S_OK);

  OLECMD command = {OLECMDID_SHOWSCRIPTERROR, 0x77};
  EXPECT_EQ(commands->QueryStatus(&CGID_DOC_HOST_COMMAND_HANDLER, 1, &command, nullptr), OLECMDERR_E_NOTSUPPORTED);
  EXPECT_EQ(command.cmdf, 0x77u);
}

TEST_F(CustomHandlerTest, ItsInterfacesShareOneIdentity) {
  EXPECT_TRUE(IsSameObject(handler, commands));
  CComPtr<IOleWindow> none;
  EXPECT_EQ(handler->QueryInterface(IID_IOleWindow, none.ReceiveVoid()), E_NOINTERFACE);
  EXPECT_GE(ModuleLockCount(), 1);
}

}  // namespace
