/*
 * Registers a window class whose windows each carry a counted COM object acting as the OLE site
 * for one control, and offers calls to create that control and fetch the host or control from a
 * window. The host is attached by subclassing: the subclass procedure holds one reference, answers
 * two registered messages with counted pointers, resizes the in-place control on WM_SIZE, tears
 * the control down on WM_DESTROY and drops its reference on WM_NCDESTROY. Creation resolves a
 * class id or ProgID, creates the object, loads or initialises it, gives it the site and activates
 * it in place over the client area.
 */
#include "atl/ax_host_win.h"

#include <docobj.h>
#include <mshtmhst.h>
#include <ocidl.h>
#include <servprov.h>

#include "atl/advise_win.h"
#include "atl/com_object.h"
#include "atl/doc_host_ui_handler_win.h"
#include "atl/handle.h"
#include "atl/subclass_win.h"

namespace {

// Each holds a registered message id and stays 0 until AtlAxWinInit registers it.
UINT& HostMessage() {
  static UINT message = 0;
  return message;
}
UINT& ControlMessage() {
  static UINT message = 0;
  return message;
}

// Attach and the WM_NCDESTROY removal must use this same id to find the subclass.
constexpr UINT_PTR HOST_SUBCLASS_ID = 0x41784877;  // one host object per window
// HIMETRIC units are hundredths of a millimetre, 2540 to the inch; used to turn client pixels into
// the extent OLE expects.
constexpr long HIMETRIC_PER_INCH = 2540;

// The OLE control site of one control in one window.
class CAxHostObject : public CComObjectRootEx<CComSingleThreadModel>,
                      public IOleClientSite,
                      public IOleInPlaceSite,
                      public IOleInPlaceFrame,
                      public IOleControlSite,
                      public CDocHostUIHandlerDefaults,
                      public IObjectWithSite,
                      public IServiceProvider,
                      public IAxWinHostWindow,
                      public IAxWinAmbientDispatch {
 public:
  // The first row, IOleClientSite, is the identity returned for IUnknown. IOleWindow and
  // IOleInPlaceUIWindow have no base of their own here and are answered through the
  // IOleInPlaceSite and IOleInPlaceFrame bases that derive from them.
  static const CInterfaceEntry* InterfaceTable() {
    static const CInterfaceEntry table[] = {
        InterfaceEntry<IOleClientSite, CAxHostObject>(),
        InterfaceEntry<IOleInPlaceSite, CAxHostObject>(),
        InterfaceEntry<IOleInPlaceSite, CAxHostObject>(IID_IOleWindow),
        InterfaceEntry<IOleInPlaceFrame, CAxHostObject>(),
        InterfaceEntry<IOleInPlaceFrame, CAxHostObject>(IID_IOleInPlaceUIWindow),
        InterfaceEntry<IOleControlSite, CAxHostObject>(),
        InterfaceEntry<IDocHostUIHandler, CAxHostObject>(),
        InterfaceEntry<IObjectWithSite, CAxHostObject>(),
        InterfaceEntry<IServiceProvider, CAxHostObject>(),
        InterfaceEntry<IAxWinHostWindow, CAxHostObject>(),
        InterfaceEntry<IAxWinAmbientDispatch, CAxHostObject>(),
        {nullptr, 0},
    };
    return table;
  }

  // Binds the object to `window`; the window holds one reference until its
  // last message.
  bool Attach(HWND window) {
    // The object pointer rides in the subclass reference data so HostWindowProc can find it; on
    // failure no reference is taken and AttachHost's temporary hold deletes the object.
    if (!SetSubclass(window, &HostWindowProc, HOST_SUBCLASS_ID, reinterpret_cast<DWORD_PTR>(this)))
      return false;
    window_ = window;
    // This reference belongs to the window and is released on WM_NCDESTROY; it keeps the object
    // alive after AttachHost drops its hold.
    static_cast<IOleClientSite*>(this)->AddRef();
    return true;
  }

  // IOleClientSite
  STDMETHOD(SaveObject)() override { return E_NOTIMPL; }
  STDMETHOD(GetMoniker)(DWORD, DWORD, IMoniker** moniker) override {
    // Out values are nulled even on failure so callers never see stale pointers.
    if (moniker != nullptr) *moniker = nullptr;
    return E_NOTIMPL;
  }
  STDMETHOD(GetContainer)(IOleContainer** container) override {
    if (container != nullptr) *container = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHOD(ShowObject)() override { return S_OK; }
  STDMETHOD(OnShowWindow)(BOOL) override { return S_OK; }
  STDMETHOD(RequestNewObjectLayout)() override { return E_NOTIMPL; }

  // IOleWindow (for the site and the frame alike)
  STDMETHOD(GetWindow)(HWND* window) override {
    if (window == nullptr) return E_POINTER;
    *window = window_;
    // After WM_NCDESTROY clears window_, this writes null and reports E_FAIL.
    return window_ != nullptr ? S_OK : E_FAIL;
  }
  STDMETHOD(ContextSensitiveHelp)(BOOL) override { return S_OK; }

  // IOleInPlaceSite
  STDMETHOD(CanInPlaceActivate)() override { return S_OK; }
  STDMETHOD(OnInPlaceActivate)() override {
    // Caches the control's in-place interface for OnSize, OnPosRectChange and ReleaseControl; it
    // stays empty if the control lacks it.
    inPlaceObject_ = QueryAs<IOleInPlaceObject>(control_.Get());
    return S_OK;
  }
  STDMETHOD(OnUIActivate)() override { return S_OK; }
  // Only frameInfo is optional. The object serves as both frame and document window, each returned
  // with its own reference, and the control is placed over, and clipped to, the whole client area.
  STDMETHOD(GetWindowContext)(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, RECT* position,
                              RECT* clip, OLEINPLACEFRAMEINFO* frameInfo) override {
    if (frame == nullptr || document == nullptr || position == nullptr || clip == nullptr) return E_POINTER;
    *frame = static_cast<IOleInPlaceFrame*>(this);
    (*frame)->AddRef();
    *document = static_cast<IOleInPlaceFrame*>(this);
    (*document)->AddRef();
    ::GetClientRect(window_, position);
    *clip = *position;
    if (frameInfo != nullptr) {
      frameInfo->cb = sizeof(OLEINPLACEFRAMEINFO);
      frameInfo->fMDIApp = FALSE;
      // The frame reported is the top-level ancestor of the host window, not the host window
      // itself.
      frameInfo->hwndFrame = ::GetAncestor(window_, GA_ROOT);
      frameInfo->haccel = nullptr;
      frameInfo->cAccelEntries = 0;
    }
    return S_OK;
  }
  STDMETHOD(Scroll)(SIZE) override { return E_NOTIMPL; }
  STDMETHOD(OnUIDeactivate)(BOOL) override { return S_OK; }
  STDMETHOD(OnInPlaceDeactivate)() override {
    // Emptying the cache makes later WM_SIZE handling skip the control.
    inPlaceObject_.Release();
    return S_OK;
  }
  STDMETHOD(DiscardUndoState)() override { return S_OK; }
  STDMETHOD(DeactivateAndUndo)() override {
    if (inPlaceObject_) inPlaceObject_->UIDeactivate();
    return S_OK;
  }
  STDMETHOD(OnPosRectChange)(LPCRECT rect) override {
    if (rect == nullptr) return E_POINTER;
    // The same rectangle serves as position and clip, as in GetWindowContext.
    if (inPlaceObject_) inPlaceObject_->SetObjectRects(rect, rect);
    return S_OK;
  }

  // IOleInPlaceUIWindow and IOleInPlaceFrame: the host has no tools or menus.
  STDMETHOD(GetBorder)(LPRECT) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHOD(RequestBorderSpace)(LPCBORDERWIDTHS) override { return INPLACE_E_NOTOOLSPACE; }
  STDMETHOD(SetBorderSpace)(LPCBORDERWIDTHS) override { return S_OK; }
  STDMETHOD(SetActiveObject)(IOleInPlaceActiveObject* active, LPCOLESTR) override {
    activeObject_ = active;
    return S_OK;
  }
  STDMETHOD(InsertMenus)(HMENU, LPOLEMENUGROUPWIDTHS) override { return S_OK; }
  STDMETHOD(SetMenu)(HMENU, HOLEMENU, HWND) override { return S_OK; }
  STDMETHOD(RemoveMenus)(HMENU) override { return S_OK; }
  STDMETHOD(SetStatusText)(LPCOLESTR) override { return S_OK; }
  STDMETHOD(EnableModeless)(BOOL) override { return S_OK; }
  // S_FALSE tells the caller the keystroke was not handled here; the IOleControlSite overload
  // answers the same.
  STDMETHOD(TranslateAccelerator)(LPMSG, WORD) override { return S_FALSE; }

  // IOleControlSite
  STDMETHOD(OnControlInfoChanged)() override { return S_OK; }
  STDMETHOD(LockInPlaceActive)(BOOL) override { return S_OK; }
  STDMETHOD(GetExtendedControl)(IDispatch** extended) override {
    if (extended != nullptr) *extended = nullptr;
    return E_NOTIMPL;
  }
  STDMETHOD(TransformCoords)(POINTL*, POINTF*, DWORD) override { return E_NOTIMPL; }
  STDMETHOD(TranslateAccelerator)(MSG*, DWORD) override { return S_FALSE; }
  STDMETHOD(OnFocus)(BOOL) override { return S_OK; }
  STDMETHOD(ShowPropertyFrame)() override { return E_NOTIMPL; }

  // IDocHostUIHandler: the flags that the host object keeps; the rest are
  // the defaults.
  STDMETHOD(GetHostInfo)(DOCHOSTUIINFO* info) override {
    if (info == nullptr) return E_POINTER;
    // The flags start as DOCHOSTUIFLAG_NO3DBORDER and follow put_DocHostFlags; other fields of
    // `info` are left as the caller set them.
    info->dwFlags = docHostFlags_;
    info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
    return S_OK;
  }

  // IObjectWithSite: the site receives every service query the host does
  // not answer itself.
  STDMETHOD(SetSite)(IUnknown* site) override {
    // Held until WM_DESTROY; passing null clears it.
    site_ = site;
    return S_OK;
  }
  STDMETHOD(GetSite)(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (!site_) return E_FAIL;
    return site_->QueryInterface(iid, out);
  }

  // IServiceProvider
  STDMETHOD(QueryService)(REFGUID service, REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    // Queries go to the site only when it offers IServiceProvider; with no site or no provider
    // every query fails with E_NOINTERFACE.
    CComPtr<IServiceProvider> provider = QueryAs<IServiceProvider>(site_.Get());
    if (!provider) return E_NOINTERFACE;
    return provider->QueryService(service, iid, out);
  }

  // IAxWinHostWindow
  STDMETHOD(CreateControlEx)(LPCOLESTR name, HWND window, IStream* stream, IUnknown** control, REFIID adviseIid,
                             IUnknown* adviseSink) override {
    // Nulled before any check so every failure path leaves the caller's pointer null.
    if (control != nullptr) *control = nullptr;
    if (name == nullptr || name[0] == L'\0') return E_INVALIDARG;
    // Only the host's own window or null is accepted, since the site always places the control in
    // window_.
    if (window != nullptr && window != window_) return E_INVALIDARG;
    // Any earlier control is deactivated and dropped before the new one is made, so a failure
    // below leaves the host empty rather than keeping the old control.
    ReleaseControl();
    CLSID classId;
    // A leading brace selects a class-id string; any other name is looked up as a ProgID.
    HRESULT result = name[0] == L'{' ? ::CLSIDFromString(name, &classId) : ::CLSIDFromProgID(name, &classId);
    if (FAILED(result)) return result;
    CComPtr<IUnknown> created;
    result = ::CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IUnknown,
                                created.ReceiveVoid());
    if (FAILED(result)) return result;
    if (!created) return E_NOINTERFACE;
    control_ = created;
    result = ActivateControl(stream);
    // A control that fails to load or activate is closed and dropped again, leaving no control.
    if (FAILED(result)) {
      ReleaseControl();
      return result;
    }
    if (adviseSink != nullptr && !::IsEqualIID(adviseIid, IID_NULL)) {
      DWORD cookie = 0;
      // The result and cookie are not kept, so a failed advise does not fail creation.
      AtlAdvise(control_, adviseSink, adviseIid, &cookie);
    }
    // The caller gets its own reference while control_ keeps the host's.
    if (control != nullptr) control_.CopyTo(control);
    return S_OK;
  }
  STDMETHOD(QueryControl)(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (!control_) return E_NOINTERFACE;
    return control_->QueryInterface(iid, out);
  }

  // IAxWinAmbientDispatch
  STDMETHOD(get_DocHostFlags)(DWORD* flags) override {
    if (flags == nullptr) return E_POINTER;
    *flags = docHostFlags_;
    return S_OK;
  }
  STDMETHOD(put_DocHostFlags)(DWORD flags) override {
    docHostFlags_ = flags;
    return S_OK;
  }

 private:
  // Order follows the control's OLEMISC_SETCLIENTSITEFIRST bit: such controls get the site before
  // their state is loaded, the rest after. State comes from `stream` when given, otherwise InitNew
  // starts fresh, and a control without IPersistStreamInit skips that step. An object without
  // IOleObject succeeds without activation.
  HRESULT ActivateControl(IStream* stream) {
    oleObject_ = QueryAs<IOleObject>(control_.Get());
    IOleClientSite* site = static_cast<IOleClientSite*>(this);
    DWORD status = 0;
    // If GetMiscStatus fails, status stays 0, which takes the site-after-load path.
    if (oleObject_) oleObject_->GetMiscStatus(DVASPECT_CONTENT, &status);
    bool siteFirst = (status & OLEMISC_SETCLIENTSITEFIRST) != 0;
    if (oleObject_ && siteFirst) {
      HRESULT result = oleObject_->SetClientSite(site);
      if (FAILED(result)) return result;
    }
    if (CComPtr<IPersistStreamInit> persist = QueryAs<IPersistStreamInit>(control_.Get())) {
      HRESULT result = stream != nullptr ? persist->Load(stream) : persist->InitNew();
      if (FAILED(result)) return result;
    }
    if (!oleObject_) return S_OK;  // not an OLE object: nothing to activate
    if (!siteFirst) {
      HRESULT result = oleObject_->SetClientSite(site);
      if (FAILED(result)) return result;
    }
    RECT client = {0, 0, 0, 0};
    ::GetClientRect(window_, &client);
    // The extent is set before DoVerb so the control activates at the window's size.
    SetControlExtent(client);
    // Under OLE, in-place activation calls back OnInPlaceActivate, which caches the interface used
    // for later resizing.
    return oleObject_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site, 0, window_, &client);
  }

  // Uses the screen's DPI, falling back to 96 when no screen DC exists or it reports zero.
  // Example: 480 pixels wide at 96 DPI gives MulDiv(480, 2540, 96) = 12700 HIMETRIC.
  void SetControlExtent(const RECT& client) {
    int dpiX = 96;
    int dpiY = 96;
    if (CWindowDC screen(nullptr); screen) {
      dpiX = ::GetDeviceCaps(screen.Get(), LOGPIXELSX);
      dpiY = ::GetDeviceCaps(screen.Get(), LOGPIXELSY);
    }
    SIZEL extent = {::MulDiv(client.right - client.left, HIMETRIC_PER_INCH, dpiX > 0 ? dpiX : 96),
                    ::MulDiv(client.bottom - client.top, HIMETRIC_PER_INCH, dpiY > 0 ? dpiY : 96)};
    oleObject_->SetExtent(DVASPECT_CONTENT, &extent);
  }

  // Deactivates, closes without saving and detaches the site before dropping references, so the
  // control stops calling the site first; each step is skipped when its pointer is empty, so it
  // can run with no control.
  void ReleaseControl() {
    if (inPlaceObject_) inPlaceObject_->InPlaceDeactivate();
    if (oleObject_) {
      oleObject_->Close(OLECLOSE_NOSAVE);
      oleObject_->SetClientSite(nullptr);
    }
    inPlaceObject_.Release();
    activeObject_.Release();
    oleObject_.Release();
    control_.Release();
  }

  void OnSize(int width, int height) {
    // Before in-place activation, or after deactivation, nothing is resized.
    if (!inPlaceObject_) return;
    RECT rect = {0, 0, width, height};
    inPlaceObject_->SetObjectRects(&rect, &rect);
  }

  static LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                         DWORD_PTR reference) {
    // `reference` is the object pointer stored by Attach; it stays valid until the WM_NCDESTROY
    // branch drops the window's reference.
    auto* self = reinterpret_cast<CAxHostObject*>(reference);
    // Both registered messages answer an AddRef'ed pointer as the LRESULT; the receiver owns it,
    // and AskWindow passes it on as the caller's reference.
    if (message == HostMessage()) {
      IUnknown* identity = static_cast<IOleClientSite*>(self);
      identity->AddRef();
      return reinterpret_cast<LRESULT>(identity);
    }
    if (message == ControlMessage()) {
      IUnknown* control = self->control_.Get();
      if (control != nullptr) control->AddRef();
      return reinterpret_cast<LRESULT>(control);
    }
    switch (message) {
      case WM_SIZE:
        // LOWORD and HIWORD of lParam are the new client width and height.
        self->OnSize(LOWORD(lParam), HIWORD(lParam));
        break;
      case WM_DESTROY:
        // The control goes first, then the site it may still call.
        self->ReleaseControl();
        self->site_.Release();
        break;
      case WM_NCDESTROY: {
        // The message passes on while the subclass is still installed; only then is it removed and
        // the window's reference released, which can delete the object, so self is not touched
        // afterwards.
        LRESULT result = DefSubclass(window, message, wParam, lParam);
        RemoveSubclass(window, &HostWindowProc, HOST_SUBCLASS_ID);
        self->window_ = nullptr;
        static_cast<IOleClientSite*>(self)->Release();
        return result;
      }
      default:
        break;
    }
    return DefSubclass(window, message, wParam, lParam);
  }

  HWND window_ = nullptr;
  CComPtr<IUnknown> control_;
  CComPtr<IOleObject> oleObject_;
  CComPtr<IOleInPlaceObject> inPlaceObject_;
  CComPtr<IOleInPlaceActiveObject> activeObject_;
  CComPtr<IUnknown> site_;
  DWORD docHostFlags_ = DOCHOSTUIFLAG_NO3DBORDER;
};

// Gives `window` a new host object.
HRESULT AttachHost(HWND window) {
  // CreateInstance returns the object with zero references; the hold takes the first so a failed
  // Attach deletes it, and on success the window's reference keeps it alive once the hold goes.
  CComObject<CAxHostObject>* host = nullptr;
  HRESULT result = CComObject<CAxHostObject>::CreateInstance(&host);
  if (FAILED(result)) return result;
  CComPtr<IOleClientSite> hold(host);
  if (!host->Attach(window)) return E_FAIL;
  return S_OK;
}

LRESULT CALLBACK AxHostClassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Returning -1 from WM_CREATE makes window creation fail when no host object could be attached.
  if (message == WM_CREATE && FAILED(AttachHost(window))) return -1;
  return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

BOOL AtlAxWinInit() {
  // The lambda runs once per process through the static initialiser; later calls reuse its result
  // but still recheck both message ids.
  static const BOOL registered = [] {
    HostMessage() = ::RegisterWindowMessageW(L"WM_ATLGETHOST");
    ControlMessage() = ::RegisterWindowMessageW(L"WM_ATLGETCONTROL");
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass = {sizeof windowClass};
    // A class already registered under this name in the module counts as success and is not
    // registered again.
    if (::GetClassInfoExW(instance, AX_HOST_WINDOW_CLASS, &windowClass)) return TRUE;
    windowClass = WNDCLASSEXW{sizeof windowClass};
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = AxHostClassProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    // COLOR_WINDOW + 1 is the system-colour form a class background brush takes.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = AX_HOST_WINDOW_CLASS;
    return ::RegisterClassExW(&windowClass) != 0 ? TRUE : FALSE;
  }();
  return registered && HostMessage() != 0 && ControlMessage() != 0;
}

UINT AtlAxGetHostMessage() {
  AtlAxWinInit();
  return HostMessage();
}

UINT AtlAxGetControlMessage() {
  AtlAxWinInit();
  return ControlMessage();
}

namespace {

// A window without the host subclass answers 0 through its default procedure, which becomes E_FAIL
// with a null out value.
HRESULT AskWindow(HWND window, UINT message, IUnknown** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (!::IsWindow(window)) return E_INVALIDARG;
  *out = reinterpret_cast<IUnknown*>(::SendMessageW(window, message, 0, 0));
  return *out != nullptr ? S_OK : E_FAIL;
}

}  // namespace

HRESULT AtlAxGetHost(HWND window, IUnknown** host) { return AskWindow(window, AtlAxGetHostMessage(), host); }

HRESULT AtlAxGetControl(HWND window, IUnknown** control) {
  return AskWindow(window, AtlAxGetControlMessage(), control);
}

HRESULT AtlAxCreateControlEx(LPCOLESTR name, HWND window, IStream* stream, IUnknown** host, IUnknown** control,
                             REFIID adviseIid, IUnknown* adviseSink) {
  if (host != nullptr) *host = nullptr;
  if (control != nullptr) *control = nullptr;
  CComPtr<IUnknown> hostObject;
  // A failed lookup means either no host yet or no window; the IsWindow check separates the two
  // before a host is attached.
  if (FAILED(AtlAxGetHost(window, hostObject.Receive()))) {
    if (!::IsWindow(window)) return E_INVALIDARG;
    HRESULT result = AttachHost(window);
    if (FAILED(result)) return result;
    result = AtlAxGetHost(window, hostObject.Receive());
    if (FAILED(result)) return result;
  }
  CComPtr<IAxWinHostWindow> hostWindow = QueryAs<IAxWinHostWindow>(hostObject.Get());
  if (!hostWindow) return E_NOINTERFACE;
  HRESULT result = hostWindow->CreateControlEx(name, window, stream, control, adviseIid, adviseSink);
  // The host is handed out only when the control was created.
  if (SUCCEEDED(result) && host != nullptr) hostObject.CopyTo(host);
  return result;
}
