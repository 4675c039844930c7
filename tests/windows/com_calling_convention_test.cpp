// Our COM objects called as a COM client compiled elsewhere calls them:
// through the documented vtable slot, `this` and the arguments on the stack,
// __stdcall. A method or interface declared without __stdcall builds and
// works when our own code calls it, and on 32-bit corrupts the stack of
// every other caller; here it shows as a moved stack pointer or a wrong
// result. The slot numbers are the documented interface layouts.
#include <gtest/gtest.h>
#include <windows.h>
#include <docobj.h>
#include <exdisp.h>
#include <exdispid.h>
#include <mshtmhst.h>
#include <ocidl.h>
#include <oleauto.h>

#include <string>
#include <vector>

#include "atl/ax_host_win.h"
#include "atl/com_variant.h"
#include "atl/com_object.h"
#include "atl/disp_event_win.h"
#include "tests/windows/browser_test_support.h"
#include "tests/windows/stdcall_probe.h"
#include "tools/windows/scripted_browser/scripted_browser.h"

namespace {

// One call of one method: slot, arguments after `this`, expected result.
struct MethodCall {
  // Label printed with a failing expectation.
  const char* what;
  // Index into the object's vtable; IUnknown's three methods occupy slots 0 to 2.
  int slot;
  // Machine-word arguments in declaration order, not counting this.
  std::vector<uintptr_t> words;
  HRESULT expected;
};

// Calls each row on `object` and checks result and stack.
void ExpectCalls(const void* object, const std::vector<MethodCall>& calls) {
  // The object pointer is prepended as the first word, which is how a COM method receives this.
  for (const MethodCall& call : calls) {
    std::vector<uintptr_t> words{reinterpret_cast<uintptr_t>(object)};
    words.insert(words.end(), call.words.begin(), call.words.end());
    StdcallOutcome outcome = CallStdcall(VtableSlot(object, call.slot), words);
    // A non-zero value means the callee popped a different number of bytes than the caller pushed.
    EXPECT_EQ(outcome.stackMoved, 0) << call.what;
    // Each row is checked on its own, so a failing row does not stop the later ones.
    EXPECT_EQ(static_cast<HRESULT>(outcome.result), call.expected) << call.what;
  }
}

// QueryInterface through slot 0, as a client asks; counted.
void* Query(const void* object, const IID& iid) {
  void* out = nullptr;
  // QueryInterface(iid, &out) through slot 0. On success, out carries a reference that the caller
  // must Release.
  StdcallOutcome outcome = CallMethod(object, 0, {Word(&iid), Word(&out)});
  EXPECT_EQ(outcome.stackMoved, 0);
  // Any result other than S_OK, including S_FALSE, gives null.
  return static_cast<HRESULT>(outcome.result) == S_OK ? out : nullptr;
}

// Release through slot 2; the remaining count.
ULONG Release(const void* object) {
  // The count that Release returns is compared against an AddRef result in the reference-counting
  // test.
  StdcallOutcome outcome = CallMethod(object, 2, {});
  EXPECT_EQ(outcome.stackMoved, 0);
  return static_cast<ULONG>(outcome.result);
}

// A SIZE passed by value: two stack slots on 32-bit, one register on 64-bit.
std::vector<uintptr_t> SizeWords(SIZE size) {
#if defined(__i386__)
  // On 32-bit the two fields take two words, cx first.
  return {static_cast<uintptr_t>(size.cx), static_cast<uintptr_t>(size.cy)};
#else
  // On 64-bit both fields fit in one word, cx in the low half and cy in the high half, so {3, 4}
  // gives 0x0000000400000003. Casting through uint32_t keeps a negative cx from filling the high
  // half.
  return {static_cast<uint32_t>(size.cx) | static_cast<uintptr_t>(static_cast<uint32_t>(size.cy)) << 32};
#endif
}

// Gives a brace list the vector type MethodCall needs, converting constants such as TRUE to
// uintptr_t.
std::vector<uintptr_t> Words(std::initializer_list<uintptr_t> words) { return words; }

// Dispatch arguments holding one string, as a TitleChange event carries.
struct StringArguments {
  // The string is held as the single argument.
  explicit StringArguments(const wchar_t* value) { argument.SetString(value); }
  CComVariant argument;
  // params points at this object's own argument, with one positional argument and no named ones,
  // so a copy would still point into the original.
  DISPPARAMS params = {&argument, nullptr, 1, 0};
};

#if defined(__i386__)
// The caller cleans the stack, so arguments pushed for a __stdcall call stay behind.
int __cdecl AddCdecl(int a, int b) { return a + b; }

// The probe itself: a callee that leaves its arguments on the stack shows.
TEST(StdcallProbe, SeesACalleeThatLeavesItsArguments) {
  StdcallOutcome outcome = CallStdcall(reinterpret_cast<const void*>(&AddCdecl), {2, 3});
  EXPECT_EQ(outcome.result, 5u);
  // Two 4-byte arguments left on the stack read as -8, which shows the probe catches the fault it
  // is looking for.
  EXPECT_EQ(outcome.stackMoved, -8);
}
#endif

// Each test gets a fresh host window of the host class and its host object. ole_ is declared
// first, so OLE outlives everything else in the fixture.
class HostObjectConvention : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registers the host window class before a window of it is created.
    ASSERT_TRUE(AtlAxWinInit());
    window_ = ::CreateWindowExW(0, AX_HOST_WINDOW_CLASS, nullptr, WS_CHILD, 0, 0, 100, 80, parent_.hwnd, nullptr,
                                ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window_, nullptr);
    ASSERT_EQ(AtlAxGetHost(window_, host_.Receive()), S_OK);
  }
  // The test's host reference is dropped before the window is destroyed.
  void TearDown() override {
    host_.Release();
    if (window_ != nullptr) ::DestroyWindow(window_);
  }
  // The host object's interface `iid`, asked for as a client would.
  void* Interface(const IID& iid) {
    // The pointer returned carries no reference of its own, so callers must not Release it; the
    // window's reference keeps it valid.
    void* pointer = Query(host_.Get(), iid);
    EXPECT_NE(pointer, nullptr);
    if (pointer != nullptr) Release(pointer);  // the window keeps the object alive
    return pointer;
  }

  COleInitializer ole_;
  TestParentWindow parent_;
  HWND window_ = nullptr;
  CComPtr<IUnknown> host_;
  // Targets for out parameters and inputs shared by the rows; info_ starts with its cbSize set.
  void* out_ = nullptr;
  HWND outWindow_ = nullptr;
  RECT rect_ = {0, 0, 10, 10};
  MSG message_ = {};
  POINT point_ = {1, 2};
  POINTL pointl_ = {1, 2};
  POINTF pointf_ = {1, 2};
  OLEMENUGROUPWIDTHS widths_ = {};
  DOCHOSTUIINFO info_ = {sizeof(DOCHOSTUIINFO)};
  DWORD flags_ = 0;
};

// IOleClientSite at slots 3 to 8: saving, monikers and relayout are not implemented, and no
// container is offered.
TEST_F(HostObjectConvention, ClientSite) {
  ExpectCalls(Interface(IID_IOleClientSite), {
                                                 {"SaveObject", 3, {}, E_NOTIMPL},
                                                 {"GetMoniker", 4, Words({0, 0, Word(&out_)}), E_NOTIMPL},
                                                 {"GetContainer", 5, Words({Word(&out_)}), E_NOINTERFACE},
                                                 {"ShowObject", 6, {}, S_OK},
                                                 {"OnShowWindow", 7, Words({TRUE}), S_OK},
                                                 {"RequestNewObjectLayout", 8, {}, E_NOTIMPL},
                                             });
}

// IOleInPlaceSite without slot 8, which is called alone below so its outputs can be checked.
// Scroll takes a SIZE by value, laid out by SizeWords.
TEST_F(HostObjectConvention, InPlaceSiteReachesItsWindow) {
  void* site = Interface(IID_IOleInPlaceSite);
  ExpectCalls(site, {
                        {"GetWindow", 3, Words({Word(&outWindow_)}), S_OK},
                        {"ContextSensitiveHelp", 4, Words({FALSE}), S_OK},
                        {"CanInPlaceActivate", 5, {}, S_OK},
                        {"OnInPlaceActivate", 6, {}, S_OK},
                        {"OnUIActivate", 7, {}, S_OK},
                        {"Scroll", 9, SizeWords({3, 4}), E_NOTIMPL},
                        {"OnUIDeactivate", 10, Words({FALSE}), S_OK},
                        {"OnInPlaceDeactivate", 11, {}, S_OK},
                        {"DiscardUndoState", 12, {}, S_OK},
                        {"DeactivateAndUndo", 13, {}, S_OK},
                        {"OnPosRectChange", 14, Words({Word(&rect_)}), S_OK},
                    });
  // GetWindow reports the host window itself.
  EXPECT_EQ(outWindow_, window_);

  void* frame = nullptr;
  void* document = nullptr;
  RECT position = {}, clip = {};
  OLEINPLACEFRAMEINFO frameInfo = {};
  // GetWindowContext returns a frame and a document, each with a reference, gives the position as
  // the 100 by 80 host window, and fills cb in the frame info.
  ExpectCalls(site, {{"GetWindowContext", 8,
                      Words({Word(&frame), Word(&document), Word(&position), Word(&clip), Word(&frameInfo)}), S_OK}});
  EXPECT_EQ(position.right, 100);
  EXPECT_EQ(position.bottom, 80);
  EXPECT_EQ(frameInfo.cb, sizeof(OLEINPLACEFRAMEINFO));
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(document, nullptr);
  // On the returned frame, no border space is offered and accelerators are left unhandled with
  // S_FALSE.
  ExpectCalls(frame, {
                         {"GetWindow", 3, Words({Word(&outWindow_)}), S_OK},
                         {"ContextSensitiveHelp", 4, Words({TRUE}), S_OK},
                         {"GetBorder", 5, Words({Word(&rect_)}), INPLACE_E_NOTOOLSPACE},
                         {"RequestBorderSpace", 6, Words({Word(&rect_)}), INPLACE_E_NOTOOLSPACE},
                         {"SetBorderSpace", 7, Words({0}), S_OK},
                         {"SetActiveObject", 8, Words({0, 0}), S_OK},
                         {"InsertMenus", 9, Words({0, Word(&widths_)}), S_OK},
                         {"SetMenu", 10, Words({0, 0, 0}), S_OK},
                         {"RemoveMenus", 11, Words({0}), S_OK},
                         {"SetStatusText", 12, Words({Word(L"status")}), S_OK},
                         {"EnableModeless", 13, Words({TRUE}), S_OK},
                         {"TranslateAccelerator", 14, Words({Word(&message_), 0}), S_FALSE},
                     });
  // The frame's window is the host window too.
  EXPECT_EQ(outWindow_, window_);
  // Balances the references GetWindowContext returned.
  Release(frame);
  Release(document);
}

// IOleControlSite: the extended control, coordinate transform and property frame are not
// implemented.
TEST_F(HostObjectConvention, ControlSite) {
  ExpectCalls(Interface(IID_IOleControlSite), {
                                                  {"OnControlInfoChanged", 3, {}, S_OK},
                                                  {"LockInPlaceActive", 4, Words({TRUE}), S_OK},
                                                  {"GetExtendedControl", 5, Words({Word(&out_)}), E_NOTIMPL},
                                                  {"TransformCoords", 6, Words({Word(&pointl_), Word(&pointf_), 0}),
                                                   E_NOTIMPL},
                                                  {"TranslateAccelerator", 7, Words({Word(&message_), 0}), S_FALSE},
                                                  {"OnFocus", 8, Words({TRUE}), S_OK},
                                                  {"ShowPropertyFrame", 9, {}, E_NOTIMPL},
                                              });
}

// Most IDocHostUIHandler hooks answer S_FALSE; GetHostInfo fills the flags.
TEST_F(HostObjectConvention, DocumentUiHandler) {
  ExpectCalls(Interface(IID_IDocHostUIHandler),
              {
                  {"ShowContextMenu", 3, Words({0, Word(&point_), 0, 0}), S_FALSE},
                  {"GetHostInfo", 4, Words({Word(&info_)}), S_OK},
                  {"ShowUI", 5, Words({0, 0, 0, 0, 0}), S_FALSE},
                  {"HideUI", 6, {}, S_OK},
                  {"UpdateUI", 7, {}, S_OK},
                  {"EnableModeless", 8, Words({TRUE}), S_OK},
                  {"OnDocWindowActivate", 9, Words({TRUE}), S_OK},
                  {"OnFrameWindowActivate", 10, Words({TRUE}), S_OK},
                  {"ResizeBorder", 11, Words({Word(&rect_), 0, TRUE}), S_OK},
                  {"TranslateAccelerator", 12, Words({Word(&message_), Word(&IID_NULL), 0}), S_FALSE},
                  {"GetOptionKeyPath", 13, Words({Word(&out_), 0}), S_FALSE},
                  {"GetDropTarget", 14, Words({0, Word(&out_)}), S_FALSE},
                  {"GetExternal", 15, Words({Word(&out_)}), S_FALSE},
                  {"TranslateUrl", 16, Words({0, Word(L"http://a/"), Word(&out_)}), S_FALSE},
                  {"FilterDataObject", 17, Words({0, Word(&out_)}), S_FALSE},
              });
  // GetHostInfo sets exactly the no-3D-border flag and no other.
  EXPECT_EQ(info_.dwFlags, static_cast<DWORD>(DOCHOSTUIFLAG_NO3DBORDER));
}

// With no site and no control yet, GetSite fails, no service is offered, CreateControlEx rejects
// the null class id and QueryControl finds no control.
TEST_F(HostObjectConvention, SiteServicesAndControlCreation) {
  ExpectCalls(Interface(IID_IObjectWithSite), {
                                                  {"SetSite", 3, Words({0}), S_OK},
                                                  {"GetSite", 4, Words({Word(&IID_IUnknown), Word(&out_)}), E_FAIL},
                                              });
  ExpectCalls(Interface(IID_IServiceProvider),
              {{"QueryService", 3, Words({Word(&IID_IUnknown), Word(&IID_IUnknown), Word(&out_)}), E_NOINTERFACE}});
  ExpectCalls(Interface(__uuidof(IAxWinHostWindow)),
              {
                  {"CreateControlEx", 3, Words({0, 0, 0, Word(&out_), Word(&IID_NULL), 0}), E_INVALIDARG},
                  {"QueryControl", 4, Words({Word(&IID_IUnknown), Word(&out_)}), E_NOINTERFACE},
              });
}

// The setter at slot 4 runs first, then the getter at slot 3 reads the same value back.
TEST_F(HostObjectConvention, AmbientFlagsReachTheObject) {
  void* ambient = Interface(__uuidof(IAxWinAmbientDispatch));
  ExpectCalls(ambient, {
                           {"put_DocHostFlags", 4, Words({0x1234}), S_OK},
                           {"get_DocHostFlags", 3, Words({Word(&flags_)}), S_OK},
                       });
  EXPECT_EQ(flags_, 0x1234u);
}

// The loop asks for IOleInPlaceFrame directly from the host as well.
TEST_F(HostObjectConvention, ReferenceCountingThroughEveryInterface) {
  for (const IID* iid : {&IID_IOleClientSite, &IID_IOleInPlaceSite, &IID_IOleInPlaceFrame, &IID_IOleControlSite,
                         &IID_IDocHostUIHandler, &IID_IObjectWithSite, &IID_IServiceProvider}) {
    void* pointer = Query(host_.Get(), *iid);
    ASSERT_NE(pointer, nullptr);
    // AddRef through slot 1 returns the new count.
    StdcallOutcome added = CallMethod(pointer, 1, {});
    EXPECT_EQ(added.stackMoved, 0);
    // Release must return exactly one less: if AddRef returned 4, Release returns 3, and 3 + 1
    // equals 4.
    EXPECT_EQ(Release(pointer) + 1, added.result);
    // Drops the reference Query took.
    Release(pointer);
  }
}

// A receiver of DWebBrowserEvents2 built on our dispatch sink.
class CTitleSink : public CComObjectRootEx<CComSingleThreadModel>,
                   public IDispEventImpl<1, CTitleSink, &DIID_DWebBrowserEvents2> {
 public:
  using Sink = IDispEventImpl<1, CTitleSink, &DIID_DWebBrowserEvents2>;
  // Both the event interface id and IID_IDispatch lead to the same dispatch base; the zeroed entry
  // ends the table.
  static const CInterfaceEntry* InterfaceTable() {
    static const CInterfaceEntry table[] = {InterfaceEntry<Sink, CTitleSink>(DIID_DWebBrowserEvents2),
                                            InterfaceEntry<Sink, CTitleSink>(IID_IDispatch), {nullptr, 0}};
    return table;
  }
  static const CSinkEntry<CTitleSink>* SinkMap() {
    // One row for DISPID_TITLECHANGE that takes one string; the row with a null iid ends the map.
    static const CSinkEntry<CTitleSink> map[] = {
        {1, &DIID_DWebBrowserEvents2, DISPID_TITLECHANGE, ParamsOf(TITLE_TEXT),
         [](CTitleSink& sink, const EventArgument* arguments) {
           // A null string is stored as empty; calls counts every delivery.
           sink.title = arguments[0].text != nullptr ? arguments[0].text : L"";
           ++sink.calls;
         }},
        {0, nullptr, 0, NO_PARAMS, nullptr}};
    return map;
  }
  // The single string parameter that TitleChange carries.
  static constexpr EventParamKind TITLE_TEXT[] = {EventParamKind::String};
  std::wstring title;
  int calls = 0;
};

TEST(DispatchSinkConvention, EventsReachTheReceiverThroughInvoke) {
  CComObject<CTitleSink>* sink = nullptr;
  ASSERT_EQ(CComObject<CTitleSink>::CreateInstance(&sink), S_OK);
  // hold takes a reference through the sink's IDispatch base.
  CComPtr<IDispatch> hold(static_cast<CTitleSink::Sink*>(sink));
  void* dispatch = Query(hold.Get(), IID_IDispatch);
  ASSERT_NE(dispatch, nullptr);

  // Invoke receives the dispid, IID_NULL, locale 0, DISPATCH_METHOD and these parameters, with
  // null result, exception and error slots.
  StringArguments title(L"Page title");
  // Seeded with 7 so the test can see that GetTypeInfoCount writes 0.
  UINT count = 7;
  ExpectCalls(dispatch, {
                            {"GetTypeInfoCount", 3, Words({Word(&count)}), S_OK},
                            {"GetTypeInfo", 4, Words({0, 0, Word(&hold)}), E_NOTIMPL},
                            {"GetIDsOfNames", 5, Words({Word(&IID_NULL), 0, 0, 0, 0}), E_NOTIMPL},
                            {"Invoke", 6,
                             Words({DISPID_TITLECHANGE, Word(&IID_NULL), 0, DISPATCH_METHOD, Word(&title.params), 0, 0, 0}),
                             S_OK},
                        });
  EXPECT_EQ(count, 0u);
  // Invoke delivered the event to the handler once, with its text.
  EXPECT_EQ(sink->calls, 1);
  EXPECT_EQ(sink->title, L"Page title");
  // Balances the reference Query took.
  Release(dispatch);
}

// The scripted control, loaded from beside this program and reached through
// its exports and class factory as COM reaches it.
class ScriptedControlConvention : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t path[MAX_PATH];
    DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A length equal to MAX_PATH means the path was cut off, so it is rejected.
    ASSERT_TRUE(length > 0 && length < MAX_PATH);
    std::wstring dll(path, length);
    // Keeps the directory up to and including the last backslash, then appends the DLL name.
    dll = dll.substr(0, dll.find_last_of(L'\\') + 1) + L"scripted_browser.dll";
    module_ = ::LoadLibraryW(dll.c_str());
    ASSERT_NE(module_, nullptr) << "scripted_browser.dll beside the test program";
    const void* getClassObject = reinterpret_cast<const void*>(::GetProcAddress(module_, "DllGetClassObject"));
    ASSERT_NE(getClassObject, nullptr);
    // DllGetClassObject is called as a __stdcall export with the WebBrowser class id, asking for
    // the class factory.
    StdcallOutcome outcome =
        CallStdcall(getClassObject, {Word(&CLSID_WebBrowser), Word(&IID_IClassFactory), Word(&factory_)});
    EXPECT_EQ(outcome.stackMoved, 0);
    ASSERT_EQ(static_cast<HRESULT>(outcome.result), S_OK);
    // CreateInstance with no outer object, asking for IUnknown.
    ExpectCalls(factory_, {{"CreateInstance", 3, Words({0, Word(&IID_IUnknown), Word(&control_)}), S_OK}});
    ASSERT_NE(control_, nullptr);
  }
  void TearDown() override {
    // A test may release control_ itself and set it to null.
    if (control_ != nullptr) Release(control_);
    // The module stays loaded: its window classes may still be registered.
  }

  COleInitializer ole_;
  HMODULE module_ = nullptr;
  void* factory_ = nullptr;
  void* control_ = nullptr;
  void* out_ = nullptr;
};

TEST_F(ScriptedControlConvention, ExportsAndClassFactory) {
  // DllCanUnloadNow answers S_FALSE while the control lives and S_OK once it is released, with
  // factory_ still holding the factory.
  const void* canUnload = reinterpret_cast<const void*>(::GetProcAddress(module_, "DllCanUnloadNow"));
  ASSERT_NE(canUnload, nullptr);
  StdcallOutcome outcome = CallStdcall(canUnload, {});
  EXPECT_EQ(outcome.stackMoved, 0);
  EXPECT_EQ(static_cast<HRESULT>(outcome.result), S_FALSE) << "a control is alive";
  Release(control_);
  control_ = nullptr;
  outcome = CallStdcall(canUnload, {});
  EXPECT_EQ(outcome.stackMoved, 0);
  EXPECT_EQ(static_cast<HRESULT>(outcome.result), S_OK) << "no object is left";
  // LockServer is called as a lock and unlock pair. A non-null outer pointer makes CreateInstance
  // refuse aggregation.
  ExpectCalls(factory_, {
                            {"LockServer", 4, Words({TRUE}), S_OK},
                            {"LockServer", 4, Words({FALSE}), S_OK},
                            {"CreateInstance", 3, Words({Word(&out_), Word(&IID_IUnknown), Word(&out_)}),
                             CLASS_E_NOAGGREGATION},
                        });
}

TEST_F(ScriptedControlConvention, ItsOwnInterfaceAndEventConnection) {
  // The control's own interface and its connection point container, each holding a reference that
  // is released at the end.
  void* scripted = Query(control_, __uuidof(IScriptedBrowser));
  void* container = Query(control_, IID_IConnectionPointContainer);
  ASSERT_NE(scripted, nullptr);
  ASSERT_NE(container, nullptr);
  void* point = nullptr;
  void* enumerator = nullptr;
  // Enumeration is not implemented, but the DWebBrowserEvents2 point can be found directly.
  ExpectCalls(container, {
                             {"EnumConnectionPoints", 3, Words({Word(&enumerator)}), E_NOTIMPL},
                             {"FindConnectionPoint", 4, Words({Word(&DIID_DWebBrowserEvents2), Word(&point)}), S_OK},
                         });
  ASSERT_NE(point, nullptr);

  CComObject<CTitleSink>* sink = nullptr;
  ASSERT_EQ(CComObject<CTitleSink>::CreateInstance(&sink), S_OK);
  CComPtr<IDispatch> hold(static_cast<CTitleSink::Sink*>(sink));
  // Seeded with IID_NULL so the check below proves that GetConnectionInterface wrote it.
  IID connected = IID_NULL;
  void* pointContainer = nullptr;
  DWORD cookie = 0;
  // The point reports its interface and container, accepts the sink and returns a cookie, and does
  // not enumerate connections; Unadvise, at slot 6, is called at the end.
  ExpectCalls(point, {
                         {"GetConnectionInterface", 3, Words({Word(&connected)}), S_OK},
                         {"GetConnectionPointContainer", 4, Words({Word(&pointContainer)}), S_OK},
                         {"Advise", 5, Words({Word(hold.Get()), Word(&cookie)}), S_OK},
                         {"EnumConnections", 7, Words({Word(&enumerator)}), E_NOTIMPL},
                     });
  EXPECT_TRUE(::IsEqualIID(connected, DIID_DWebBrowserEvents2));
  // Releases the container reference that GetConnectionPointContainer added.
  if (pointContainer != nullptr) Release(pointContainer);

  // The control raises events into our sink.
  ScriptedEventOutcome raised = {};
  // RaiseEvent fires TitleChange with the text Scripted, and raised records what the sink's Invoke
  // returned.
  ExpectCalls(scripted, {{"RaiseEvent", 3,
                          Words({DISPID_TITLECHANGE, Word(L"Scripted"), 0, VARIANT_FALSE, FALSE, Word(&raised)}), S_OK}});
  EXPECT_EQ(sink->title, L"Scripted");
  EXPECT_EQ(raised.invokeResult, S_OK);
  // RaiseRaw passes these prepared parameters to the sink and reports the Invoke result through
  // invokeResult.
  StringArguments title(L"Raw");
  HRESULT invokeResult = E_FAIL;
  ScriptedBrowserState state = {};
  ExpectCalls(scripted, {
                            {"RaiseRaw", 4, Words({DISPID_TITLECHANGE, Word(&title.params), Word(&invokeResult)}), S_OK},
                            {"SetClaimedKey", 5, Words({VK_F5}), S_OK},
                            {"GetState", 6, Words({Word(&state)}), S_OK},
                            {"GetUIHandler", 7, Words({Word(&out_)}), S_FALSE},
                            {"GetClientSite", 8, Words({Word(&out_)}), S_OK},
                        });
  EXPECT_EQ(sink->title, L"Raw");
  EXPECT_EQ(invokeResult, S_OK);
  // No navigation has happened on this control.
  EXPECT_EQ(state.navigations, 0);
  // Unadvise takes the cookie that Advise returned.
  ExpectCalls(point, {{"Unadvise", 6, Words({cookie}), S_OK}});
  // One delivery came from RaiseEvent and one from RaiseRaw.
  EXPECT_EQ(sink->calls, 2);
  // Releases the references taken by FindConnectionPoint and the two queries.
  Release(point);
  Release(container);
  Release(scripted);
}

}  // namespace
