// An in-process WebBrowser control that tests script: it activates in place
// with its own top window, navigates by raising the events of the real
// control with the real argument layouts, honours the cancel flags the host
// writes, and tells tests what it saw.
#include "scripted_browser.h"

#include <ole2.h>
#include <docobj.h>
#include <exdisp.h>
#include <mshtmhst.h>
#include <ocidl.h>
#include <olectl.h>

#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "atl/com_object.h"
#include "atl/com_ptr.h"
#include "event_call.h"
#include "web_browser_stubs.h"

namespace {

// Set in DllMain and used as the instance for window class registration and window creation.
HINSTANCE g_module = nullptr;
// Posted to the embedding window to resume queued navigations from the message loop.
constexpr UINT WM_SCRIPTED_CONTINUE = WM_APP + 1;

// The variable's value must be 1 to 31 characters; unset gives 0 and a too-long value gives a
// required size of 32 or more, both yielding empty. The values acted on are "webbrowser",
// "application", "window", "advise" and "create".
std::wstring FailingStep() {
  wchar_t value[32] = L"";
  DWORD length = ::GetEnvironmentVariableW(SCRIPTED_BROWSER_FAIL_VARIABLE, value, 32);
  return length > 0 && length < 32 ? std::wstring(value) : std::wstring();
}

// A plain dispatch object: the frame that a frame event names.
class CScriptedFrame : public CComObjectRootEx<CComSingleThreadModel>, public CDispatchStubs<IDispatch> {
 public:
  static const CInterfaceEntry* InterfaceTable() {
    static const CInterfaceEntry table[] = {InterfaceEntry<IDispatch, CScriptedFrame>(), {nullptr, 0}};
    return table;
  }
};

// A document: records the UI handler its host gives it.
class CScriptedDocument : public CComObjectRootEx<CComSingleThreadModel>,
                          public CDispatchStubs<IDispatch>,
                          public ICustomDoc {
 public:
  static const CInterfaceEntry* InterfaceTable() {
    static const CInterfaceEntry table[] = {InterfaceEntry<IDispatch, CScriptedDocument>(),
                                            InterfaceEntry<ICustomDoc, CScriptedDocument>(), {nullptr, 0}};
    return table;
  }
  // Keeps a reference to the handler so GetUIHandler can hand it to tests.
  STDMETHOD(SetUIHandler)(IDocHostUIHandler* handler) override {
    uiHandler = handler;
    return S_OK;
  }
  CComPtr<IDocHostUIHandler> uiHandler;
};

template <class T>
CComPtr<CComObject<T>> NewObject() {
  CComObject<T>* object = nullptr;
  CComObject<T>::CreateInstance(&object);
  return CComPtr<CComObject<T>>(object);
}

// A navigation's script, read from the URL's fragment:
//   #title=TEXT   the page's title (default: the URL)
//   #frame=URL    a frame navigates to URL before the page completes
//   #newwindow=URL  the page opens a new window for URL once loaded
//   #close        the page asks to close its window once loaded
struct PageScript {
  std::wstring title;
  std::wstring frameUrl;
  std::wstring newWindowUrl;
  bool close = false;
};

// Only the text after the first '#' is read, and as a single directive: "#title=T#frame=x" gives
// the title "T#frame=x" and no frame URL. Without a title directive the title is the whole URL,
// fragment included.
PageScript ReadPageScript(const std::wstring& url) {
  PageScript script;
  script.title = url;
  size_t hash = url.find(L'#');
  if (hash == std::wstring::npos) return script;
  std::wstring directive = url.substr(hash + 1);
  auto valueOf = [&](const wchar_t* name, std::wstring& into) {
    std::wstring prefix = name;
    if (directive.rfind(prefix, 0) == 0) into = directive.substr(prefix.size());
  };
  valueOf(L"title=", script.title);
  valueOf(L"frame=", script.frameUrl);
  valueOf(L"newwindow=", script.newWindowUrl);
  // Close only when the whole fragment is exactly "close"; "close=1" or "closex" does not count.
  script.close = directive == L"close";
  return script;
}

class CScriptedBrowser : public CComObjectRootEx<CComSingleThreadModel>,
                         public CWebBrowserStubs,
                         public IOleObject,
                         public IOleInPlaceObject,
                         public IOleInPlaceActiveObject,
                         public IConnectionPointContainer,
                         public IConnectionPoint,
                         public IScriptedBrowser {
 public:
  // The IWebBrowser2 part also answers IWebBrowserApp, IWebBrowser and IDispatch, and IOleWindow
  // is served by the IOleInPlaceObject part.
  static const CInterfaceEntry* InterfaceTable() {
    static const CInterfaceEntry table[] = {
        InterfaceEntry<IWebBrowser2, CScriptedBrowser>(),
        InterfaceEntry<IWebBrowser2, CScriptedBrowser>(IID_IWebBrowserApp),
        InterfaceEntry<IWebBrowser2, CScriptedBrowser>(IID_IWebBrowser),
        InterfaceEntry<IWebBrowser2, CScriptedBrowser>(IID_IDispatch),
        InterfaceEntry<IOleObject, CScriptedBrowser>(),
        InterfaceEntry<IOleInPlaceObject, CScriptedBrowser>(),
        InterfaceEntry<IOleInPlaceActiveObject, CScriptedBrowser>(),
        InterfaceEntry<IOleInPlaceObject, CScriptedBrowser>(IID_IOleWindow),
        InterfaceEntry<IConnectionPointContainer, CScriptedBrowser>(),
        InterfaceEntry<IScriptedBrowser, CScriptedBrowser>(),
        {nullptr, 0},
    };
    return table;
  }

  // The failing step is read once per object, so changing the variable later does not change a
  // browser already created.
  HRESULT FinalConstruct() {
    failingStep_ = FailingStep();
    return S_OK;
  }
  void FinalRelease() { DestroyWindows(); }

  // A QueryInterface that can refuse the browser interface on request.
  HRESULT Query(REFIID iid, void** out) {
    // Only the IWebBrowser2 IID is refused; the same interface still answers IWebBrowserApp,
    // IWebBrowser and IDispatch.
    if (failingStep_ == L"webbrowser" && ::IsEqualIID(iid, IID_IWebBrowser2)) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    HRESULT result = CComObjectRootBase::InternalQueryInterface(this, InterfaceTable(), iid, out);
    // The caller's reference is added here once the table lookup succeeds.
    if (SUCCEEDED(result)) static_cast<IUnknown*>(*out)->AddRef();
    return result;
  }

  // IWebBrowser2 as tests need it.
  STDMETHOD(Navigate2)(VARIANT* url, VARIANT*, VARIANT*, VARIANT*, VARIANT*) override {
    std::wstring target;
    // Accepts a BSTR directly or through a VT_BYREF | VT_VARIANT; a null BSTR navigates to an
    // empty URL.
    VARIANT* value = url != nullptr && url->vt == (VT_BYREF | VT_VARIANT) ? url->pvarVal : url;
    if (value != nullptr && value->vt == VT_BSTR && value->bstrVal != nullptr) target = value->bstrVal;
    // Any non-BSTR URL is refused before any event is raised.
    if (value == nullptr || value->vt != VT_BSTR) return E_INVALIDARG;
    return StartNavigation(target);
  }
  STDMETHOD(get_Document)(IDispatch** document) override {
    if (document == nullptr) return E_POINTER;
    *document = nullptr;
    // S_FALSE with a null document until the first navigation completes.
    if (!document_) return S_FALSE;
    return document_.QueryInterface(document);
  }
  STDMETHOD(get_Application)(IDispatch** application) override {
    if (application == nullptr) return E_POINTER;
    *application = nullptr;
    if (failingStep_ == L"application") return E_NOTIMPL;
    // The application is the browser object itself.
    return CComPtr<IDispatch>(static_cast<IWebBrowser2*>(this)).CopyTo(application);
  }
  STDMETHOD(get_LocationURL)(BSTR* url) override {
    if (url == nullptr) return E_POINTER;
    *url = ::SysAllocString(state_.lastUrl);
    return S_OK;
  }
  STDMETHOD(ExecWB)(OLECMDID command, OLECMDEXECOPT, VARIANT* in, VARIANT*) override {
    // Only optical zoom is handled; its VT_I4 value is stored as given.
    if (command != OLECMDID_OPTICAL_ZOOM) return OLECMDERR_E_NOTSUPPORTED;
    if (in == nullptr || in->vt != VT_I4) return E_INVALIDARG;
    state_.opticalZoom = in->lVal;
    return S_OK;
  }

  // IOleObject
  STDMETHOD(SetClientSite)(IOleClientSite* site) override {
    site_ = site;
    // Clearing the site also destroys the windows and drops the in-place site.
    if (!site_) {
      DestroyWindows();
      inPlaceSite_.Release();
    }
    return S_OK;
  }
  STDMETHOD(GetClientSite)(IOleClientSite** site) override { return site_.CopyTo(site); }
  STDMETHOD(SetHostNames)(LPCOLESTR, LPCOLESTR) override { return S_OK; }
  STDMETHOD(Close)(DWORD) override {
    InPlaceDeactivate();
    return S_OK;
  }
  STDMETHOD(SetMoniker)(DWORD, IMoniker*) override { return E_NOTIMPL; }
  STDMETHOD(GetMoniker)(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  STDMETHOD(InitFromData)(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  STDMETHOD(GetClipboardData)(DWORD, IDataObject**) override { return E_NOTIMPL; }
  STDMETHOD(DoVerb)(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent, LPCRECT rect) override {
    // All three verbs lead to the same in-place activation; a site passed here is kept only if
    // none was set before.
    if (verb != OLEIVERB_INPLACEACTIVATE && verb != OLEIVERB_SHOW && verb != OLEIVERB_UIACTIVATE) return E_NOTIMPL;
    if (site != nullptr && !site_) site_ = site;
    return ActivateInPlace(parent, rect);
  }
  STDMETHOD(EnumVerbs)(IEnumOLEVERB**) override { return E_NOTIMPL; }
  STDMETHOD(Update)() override { return S_OK; }
  STDMETHOD(IsUpToDate)() override { return S_OK; }
  STDMETHOD(GetUserClassID)(CLSID*) override { return E_NOTIMPL; }
  STDMETHOD(GetUserType)(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
  STDMETHOD(SetExtent)(DWORD, SIZEL*) override { return S_OK; }
  STDMETHOD(GetExtent)(DWORD, SIZEL*) override { return E_NOTIMPL; }
  STDMETHOD(Advise)(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  STDMETHOD(EnumAdvise)(IEnumSTATDATA**) override { return E_NOTIMPL; }
  STDMETHOD(GetMiscStatus)(DWORD, DWORD* status) override {
    if (status == nullptr) return E_POINTER;
    *status = OLEMISC_SETCLIENTSITEFIRST | OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_INSIDEOUT;
    return S_OK;
  }
  STDMETHOD(SetColorScheme)(LOGPALETTE*) override { return E_NOTIMPL; }

  // IOleWindow
  STDMETHOD(GetWindow)(HWND* window) override {
    if (window == nullptr) return E_POINTER;
    *window = nullptr;
    // The "window" failing step makes GetWindow fail even after activation.
    if (failingStep_ == L"window") return E_NOTIMPL;
    *window = embedding_;
    // E_FAIL with a null window until in-place activation has created the embedding window.
    return embedding_ != nullptr ? S_OK : E_FAIL;
  }
  STDMETHOD(ContextSensitiveHelp)(BOOL) override { return S_OK; }

  // IOleInPlaceObject
  STDMETHOD(InPlaceDeactivate)() override {
    // The site is told before it is released and the windows are destroyed.
    if (inPlaceSite_) inPlaceSite_->OnInPlaceDeactivate();
    inPlaceSite_.Release();
    DestroyWindows();
    return S_OK;
  }
  STDMETHOD(UIDeactivate)() override { return S_OK; }
  // Only the position rectangle is used to place the window; the clip rectangle is ignored.
  STDMETHOD(SetObjectRects)(LPCRECT position, LPCRECT) override {
    if (position == nullptr) return E_POINTER;
    if (embedding_ != nullptr)
      ::MoveWindow(embedding_, position->left, position->top, position->right - position->left,
                   position->bottom - position->top, TRUE);
    return S_OK;
  }
  STDMETHOD(ReactivateAndUndo)() override { return E_NOTIMPL; }

  // IOleInPlaceActiveObject
  STDMETHOD(TranslateAccelerator)(LPMSG message) override {
    if (message == nullptr) return E_POINTER;
    // Only key-down messages are counted as offered; others return S_FALSE uncounted.
    if (message->message != WM_KEYDOWN) return S_FALSE;
    ++state_.offeredKeys;
    // A claimed key of 0 claims nothing; otherwise the key-down's virtual-key code in wParam must
    // match.
    if (claimedKey_ == 0 || message->wParam != claimedKey_) return S_FALSE;
    ++state_.claimedKeys;
    return S_OK;
  }
  STDMETHOD(OnFrameWindowActivate)(BOOL) override { return S_OK; }
  STDMETHOD(OnDocWindowActivate)(BOOL) override { return S_OK; }
  STDMETHOD(ResizeBorder)(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
  STDMETHOD(EnableModeless)(BOOL) override { return S_OK; }

  // IConnectionPointContainer: one point, DWebBrowserEvents2.
  STDMETHOD(EnumConnectionPoints)(IEnumConnectionPoints**) override { return E_NOTIMPL; }
  STDMETHOD(FindConnectionPoint)(REFIID iid, IConnectionPoint** point) override {
    if (point == nullptr) return E_POINTER;
    *point = nullptr;
    // Refuses any IID but DWebBrowserEvents2, and that one too under the "advise" step.
    if (failingStep_ == L"advise" || !::IsEqualIID(iid, DIID_DWebBrowserEvents2)) return CONNECT_E_NOCONNECTION;
    // The browser itself is its only connection point.
    return CComPtr<IConnectionPoint>(this).CopyTo(point);
  }

  // IConnectionPoint
  STDMETHOD(GetConnectionInterface)(IID* iid) override {
    if (iid == nullptr) return E_POINTER;
    *iid = DIID_DWebBrowserEvents2;
    return S_OK;
  }
  STDMETHOD(GetConnectionPointContainer)(IConnectionPointContainer** container) override {
    return CComPtr<IConnectionPointContainer>(this).CopyTo(container);
  }
  STDMETHOD(Advise)(IUnknown* sink, DWORD* cookie) override {
    if (sink == nullptr || cookie == nullptr) return E_POINTER;
    CComPtr<IDispatch> events;
    // A sink answering only plain IDispatch is accepted as well.
    if (FAILED(sink->QueryInterface(DIID_DWebBrowserEvents2, events.ReceiveVoid())) &&
        FAILED(sink->QueryInterface(IID_IDispatch, events.ReceiveVoid())))
      return CONNECT_E_CANNOTCONNECT;
    // Each Advise gets the next cookie, the first being 1; sinks are called in the order they were
    // added.
    sinks_.push_back(Connection{++lastCookie_, events});
    *cookie = lastCookie_;
    return S_OK;
  }
  STDMETHOD(Unadvise)(DWORD cookie) override {
    // An unknown cookie gives CONNECT_E_NOCONNECTION; removal during an event does not disturb
    // FireParams, which walks a copy.
    for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
      if (it->cookie != cookie) continue;
      sinks_.erase(it);
      return S_OK;
    }
    return CONNECT_E_NOCONNECTION;
  }
  STDMETHOD(EnumConnections)(IEnumConnections**) override { return E_NOTIMPL; }

  // IScriptedBrowser
  STDMETHOD(RaiseEvent)(DISPID id, const wchar_t* text, long number, VARIANT_BOOL flag, BOOL fromFrame,
                        ScriptedEventOutcome* outcome) override {
    if (outcome == nullptr) return E_POINTER;
    // A frame event gets a fresh frame object as its source; otherwise the browser is the source.
    CComPtr<IDispatch> source = fromFrame ? CComPtr<IDispatch>(NewObject<CScriptedFrame>().Get())
                                          : CComPtr<IDispatch>(static_cast<IWebBrowser2*>(this));
    EventCall call;
    // An event id BuildEvent does not know is refused with nothing fired.
    if (!BuildEvent(id, text, number, flag, source, call)) return E_INVALIDARG;
    outcome->invokeResult = Fire(id, call);
    outcome->cancel = call.cancel;
    outcome->newWindow = call.newWindow;
    // The new window's reference passes to the outcome; clearing the field stops the destructor
    // from releasing it.
    call.newWindow = nullptr;
    return S_OK;
  }
  STDMETHOD(RaiseRaw)(DISPID id, DISPPARAMS* params, HRESULT* invokeResult) override {
    // The caller's parameters go to the sinks untouched; the call itself always succeeds and the
    // sinks' result goes to invokeResult.
    HRESULT result = FireParams(id, params);
    if (invokeResult != nullptr) *invokeResult = result;
    return S_OK;
  }
  STDMETHOD(SetClaimedKey)(UINT virtualKey) override {
    claimedKey_ = virtualKey;
    return S_OK;
  }
  STDMETHOD(GetState)(ScriptedBrowserState* state) override {
    if (state == nullptr) return E_POINTER;
    *state = state_;
    return S_OK;
  }
  STDMETHOD(GetUIHandler)(IUnknown** handler) override {
    if (handler == nullptr) return E_POINTER;
    *handler = nullptr;
    // S_FALSE before any navigation or when the host never set a handler.
    if (!document_ || !document_->uiHandler) return S_FALSE;
    return document_->uiHandler.QueryInterface(handler);
  }
  STDMETHOD(GetClientSite)(IUnknown** site) override {
    return CComPtr<IUnknown>(site_.Get()).CopyTo(site);
  }

 private:
  struct Connection {
    DWORD cookie;
    CComPtr<IDispatch> sink;
  };

  // The argument layouts of the real control's events.
  bool BuildEvent(DISPID id, const wchar_t* text, long number, VARIANT_BOOL flag, IDispatch* source,
                  EventCall& call) {
    // Arguments are added in the event's declaration order, which Params reverses for Invoke.
    // BeforeNavigate2 has the most, seven; ids not listed return false.
    switch (id) {
      case 102: case 112: case 113:  // StatusTextChange, PropertyChange, TitleChange
        call.AddString(text);
        return true;
      case 104: case 106: case 253:  // DownloadComplete, DownloadBegin, OnQuit
        return true;
      case 105:  // CommandStateChange
        call.AddLong(number);
        call.AddBool(flag);
        return true;
      case 108:  // ProgressChange
        call.AddLong(number);
        // The maximum is ten times the progress: number 3 gives 3 and 30.
        call.AddLong(number * 10);
        return true;
      case 250:  // BeforeNavigate2
        call.AddDispatch(source);
        call.AddStringRef(text);
        call.AddLongRef(number);
        call.AddStringRef(L"");
        call.AddEmptyRef();
        call.AddStringRef(L"");
        call.AddCancel();
        return true;
      case 251:  // NewWindow2
        call.AddNewWindow();
        call.AddCancel();
        return true;
      case 252: case 259:  // NavigateComplete2, DocumentComplete
        call.AddDispatch(source);
        call.AddStringRef(text);
        return true;
      case 254: case 255: case 256: case 257: case 258: case 260:  // the bar and mode changes
        call.AddBool(flag);
        return true;
      case 263: case 270:  // WindowClosing, FileDownload
        call.AddBool(flag);
        call.AddCancel();
        return true;
      case 271:  // NavigateError
        call.AddDispatch(source);
        call.AddStringRef(text);
        call.AddStringRef(L"");
        call.AddLongRef(number);
        call.AddCancel();
        return true;
      case 273:  // NewWindow3
        call.AddNewWindow();
        call.AddCancel();
        call.AddLong(number);
        // The URL context is the last completed URL and the URL is the event text.
        call.AddString(state_.lastUrl);
        call.AddString(text);
        return true;
      default:
        return false;
    }
  }

  HRESULT Fire(DISPID id, EventCall& call) {
    DISPPARAMS params = call.Params();
    return FireParams(id, &params);
  }

  HRESULT FireParams(DISPID id, DISPPARAMS* params) {
    HRESULT result = S_OK;
    // Walking a copy keeps the loop valid when a sink disconnects during Invoke; a sink removed
    // that way still receives this event.
    std::vector<Connection> sinks = sinks_;  // a sink may disconnect while called
    for (const Connection& connection : sinks) {
      // Every sink is called; the result returned is the last sink's, or S_OK when there are none.
      result = connection.sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, params, nullptr,
                                       nullptr, nullptr);
    }
    return result;
  }

  HRESULT ActivateInPlace(HWND parent, LPCRECT rect) {
    // A second activation while the window exists does nothing.
    if (embedding_ != nullptr) return S_OK;
    inPlaceSite_ = QueryAs<IOleInPlaceSite>(site_.Get());
    if (!inPlaceSite_) return E_NOINTERFACE;
    // Anything but S_OK from CanInPlaceActivate, S_FALSE included, refuses activation.
    if (inPlaceSite_->CanInPlaceActivate() != S_OK) return E_FAIL;
    inPlaceSite_->OnInPlaceActivate();
    HWND siteWindow = nullptr;
    inPlaceSite_->GetWindow(&siteWindow);
    // Without a window from the site, the parent given to DoVerb is used.
    if (siteWindow == nullptr) siteWindow = parent;
    RECT position = {0, 0, 0, 0};
    // Without a rectangle the window starts at zero size until SetObjectRects moves it.
    if (rect != nullptr) position = *rect;
    embedding_ = ::CreateWindowExW(0, L"Shell Embedding", L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                                   position.left, position.top, position.right - position.left,
                                   position.bottom - position.top, siteWindow, nullptr, g_module, nullptr);
    if (embedding_ == nullptr) return HRESULT_FROM_WIN32(::GetLastError());
    ::SetWindowLongPtrW(embedding_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return S_OK;
  }

  void DestroyWindows() {
    if (embedding_ == nullptr) return;
    HWND window = embedding_;
    // The field and the window's user data are cleared before destruction, so a still-queued
    // continue message finds no browser and does nothing.
    embedding_ = nullptr;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    ::DestroyWindow(window);
  }

  // After the top-level navigation the document window sits three levels
  // below the host window.
  void EnsureDocumentWindows() {
    // Builds the chain Shell Embedding, Shell DocObject View, Internet Explorer_Server once;
    // skipped when the embedding window already has a child or does not exist.
    if (embedding_ == nullptr || ::GetWindow(embedding_, GW_CHILD) != nullptr) return;
    RECT client;
    ::GetClientRect(embedding_, &client);
    HWND view = ::CreateWindowExW(0, L"Shell DocObject View", L"", WS_CHILD | WS_VISIBLE, 0, 0, client.right,
                                  client.bottom, embedding_, nullptr, g_module, nullptr);
    if (view != nullptr)
      ::CreateWindowExW(0, L"Internet Explorer_Server", L"", WS_CHILD | WS_VISIBLE, 0, 0, client.right,
                        client.bottom, view, nullptr, g_module, nullptr);
  }

  // BeforeNavigate2 is raised at once; the rest of the navigation follows
  // from the message loop, as with the real control.
  HRESULT StartNavigation(const std::wstring& url) {
    EventCall before;
    BuildEvent(250, url.c_str(), 0, VARIANT_FALSE, static_cast<IWebBrowser2*>(this), before);
    Fire(250, before);
    // A cancelled navigation is counted and returns S_OK without being queued or completed.
    if (before.cancel != VARIANT_FALSE) {
      ++state_.cancelledNavigations;
      return S_OK;
    }
    // With a window, the navigation completes when the posted message is handled; without one, it
    // completes at once inside Navigate2.
    pendingUrls_.push_back(url);
    if (embedding_ != nullptr) {
      ::PostMessageW(embedding_, WM_SCRIPTED_CONTINUE, 0, 0);
    } else {
      ContinueNavigations();
    }
    return S_OK;
  }

  void ContinueNavigations() {
    // A sink may drop the last outside reference during the events; this reference keeps the
    // object alive until the loop ends.
    CComPtr<IUnknown> keepAlive(static_cast<IScriptedBrowser*>(this));
    std::vector<std::wstring> urls;
    // Swapping first means navigations started by sinks during this loop queue into pendingUrls_
    // instead of changing the vector being walked.
    urls.swap(pendingUrls_);
    for (const std::wstring& url : urls) CompleteNavigation(url);
  }

  void CompleteNavigation(const std::wstring& url) {
    ++state_.navigations;
    // lstrcpynW truncates to the buffer and always terminates it.
    lstrcpynW(state_.lastUrl, url.c_str(), static_cast<int>(std::size(state_.lastUrl)));
    // Each navigation gets a new document, so a UI handler set on the previous one is no longer
    // returned.
    document_ = NewObject<CScriptedDocument>();
    EnsureDocumentWindows();
    PageScript script = ReadPageScript(url);
    IDispatch* self = static_cast<IWebBrowser2*>(this);
    // Events follow in a fixed order: DownloadBegin, then the frame's NavigateComplete2 and
    // DocumentComplete, then the page's NavigateComplete2, TitleChange, DocumentComplete and
    // DownloadComplete, then any new window and closing.
    Raise(106, nullptr, 0, self);
    if (!script.frameUrl.empty()) {
      CComPtr<IDispatch> frame(NewObject<CScriptedFrame>().Get());
      // Both frame events name the same frame object.
      Raise(252, script.frameUrl.c_str(), 0, frame);
      Raise(259, script.frameUrl.c_str(), 0, frame);
    }
    Raise(252, url.c_str(), 0, self);
    Raise(113, script.title.c_str(), 0, self);
    Raise(259, url.c_str(), 0, self);
    Raise(104, nullptr, 0, self);
    if (!script.newWindowUrl.empty()) OpenNewWindow(script.newWindowUrl);
    if (script.close) {
      EventCall closing;
      BuildEvent(263, nullptr, 0, VARIANT_FALSE, self, closing);
      Fire(263, closing);
      // The close is counted only when no sink set the cancel flag.
      if (closing.cancel == VARIANT_FALSE) ++state_.closedByPage;
    }
  }

  // Raises an event whose cancel flag and new window are ignored.
  void Raise(DISPID id, const wchar_t* text, long number, IDispatch* source) {
    EventCall call;
    BuildEvent(id, text, number, VARIANT_FALSE, source, call);
    Fire(id, call);
  }

  // A new window opens in the browser the host names, or is left to the
  // control's own handling.
  void OpenNewWindow(const std::wstring& url) {
    EventCall call;
    // NewWindow3 takes no source object, so none is passed; flags are 0 and the page's URL is the
    // current one.
    BuildEvent(273, url.c_str(), 0, VARIANT_FALSE, nullptr, call);
    Fire(273, call);
    // A cancel wins over any window the host supplied.
    if (call.cancel != VARIANT_FALSE) return;
    CComPtr<IWebBrowser2> target = QueryAs<IWebBrowser2>(call.newWindow);
    // No window, or one that does not answer IWebBrowser2, counts as left to the control's own
    // handling; the call still releases what the sink stored.
    if (!target) {
      ++state_.defaultNewWindows;
      return;
    }
    VARIANT address;
    address.vt = VT_BSTR;
    address.bstrVal = ::SysAllocString(url.c_str());
    // The host's browser raises its own events; its result is not checked.
    target->Navigate2(&address, nullptr, nullptr, nullptr, nullptr);
    ::SysFreeString(address.bstrVal);
  }

 public:
  // Only the continue message is handled; after DestroyWindows the user data is null and the
  // message is ignored.
  static LRESULT CALLBACK EmbeddingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SCRIPTED_CONTINUE) {
      auto* self = reinterpret_cast<CScriptedBrowser*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
      if (self != nullptr) self->ContinueNavigations();
      return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
  }

 private:
  std::wstring failingStep_;
  CComPtr<IOleClientSite> site_;
  CComPtr<IOleInPlaceSite> inPlaceSite_;
  CComPtr<CComObject<CScriptedDocument>> document_;
  std::vector<Connection> sinks_;
  std::vector<std::wstring> pendingUrls_;
  DWORD lastCookie_ = 0;
  UINT claimedKey_ = 0;
  HWND embedding_ = nullptr;
  // Counters and the last URL reported by GetState, all zero at first.
  ScriptedBrowserState state_ = {};
};

// The object as COM sees it: QueryInterface may refuse IWebBrowser2.
class CScriptedBrowserObject final : public CScriptedBrowser {
 public:
  // The module lock is held for the object's lifetime, so DllCanUnloadNow answers S_FALSE while
  // any browser exists.
  CScriptedBrowserObject() { ++ModuleLockCount(); }
  ~CScriptedBrowserObject() {
    // Windows are destroyed here, before the members are released.
    FinalRelease();
    --ModuleLockCount();
  }
  STDMETHOD(QueryInterface)(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    // A null out pointer is refused here, so Query can always write through it.
    return Query(iid, out);
  }
  STDMETHOD_(ULONG, AddRef)() override { return InternalAddRef(); }
  STDMETHOD_(ULONG, Release)() override {
    ULONG count = InternalRelease();
    if (count == 0) delete this;
    return count;
  }
};

void RegisterWindowClasses() {
  // Classes are registered once per process, on the first CreateInstance.
  static bool registered = false;
  if (registered) return;
  registered = true;
  const wchar_t* names[] = {L"Shell Embedding", L"Shell DocObject View", L"Internet Explorer_Server"};
  for (const wchar_t* name : names) {
    WNDCLASSEXW windowClass = {sizeof windowClass};
    // Only the outer class gets EmbeddingProc; the two inner classes use the default procedure.
    windowClass.lpfnWndProc = name == names[0] ? &CScriptedBrowser::EmbeddingProc : &::DefWindowProcW;
    windowClass.hInstance = g_module;
    windowClass.lpszClassName = name;
    ::RegisterClassExW(&windowClass);
  }
}

// Its one instance is a static in DllGetClassObject; AddRef and Release return fixed numbers and
// never delete it.
class CScriptedFactory : public IClassFactory {
 public:
  STDMETHOD(QueryInterface)(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (!::IsEqualIID(iid, IID_IUnknown) && !::IsEqualIID(iid, IID_IClassFactory)) return E_NOINTERFACE;
    *out = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  STDMETHOD_(ULONG, AddRef)() override { return 2; }
  STDMETHOD_(ULONG, Release)() override { return 1; }
  STDMETHOD(CreateInstance)(IUnknown* outer, REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    // The variable is read on every creation, so setting it to "create" makes later creations fail
    // with E_ACCESSDENIED.
    if (FailingStep() == L"create") return E_ACCESSDENIED;
    RegisterWindowClasses();
    auto* object = new (std::nothrow) CScriptedBrowserObject();
    if (object == nullptr) return E_OUTOFMEMORY;
    // The reference taken here keeps the object alive through FinalConstruct and QueryInterface;
    // the Release frees it when QueryInterface fails and otherwise leaves the caller's reference.
    object->AddRef();
    object->FinalConstruct();
    HRESULT result = object->QueryInterface(iid, out);
    object->Release();
    return result;
  }
  STDMETHOD(LockServer)(BOOL lock) override {
    // Adjusts the same count that objects hold and DllCanUnloadNow reads.
    ModuleLockCount() += lock ? 1 : -1;
    return S_OK;
  }
};

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_module = instance;
    ::DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

__declspec(dllexport) HRESULT WINAPI DllGetClassObject(REFCLSID classId, REFIID iid, void** out) {
  static CScriptedFactory factory;
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // Only CLSID_WebBrowser is served; other classes get CLASS_E_CLASSNOTAVAILABLE.
  if (!::IsEqualCLSID(classId, CLSID_WebBrowser)) return CLASS_E_CLASSNOTAVAILABLE;
  return factory.QueryInterface(iid, out);
}

__declspec(dllexport) HRESULT WINAPI DllCanUnloadNow() { return ModuleLockCount() == 0 ? S_OK : S_FALSE; }

}  // extern "C"
