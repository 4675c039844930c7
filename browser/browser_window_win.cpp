#include "browser/browser_window_win.h"

#include <ole2.h>

#include "atl/advise_win.h"
#include "atl/com_variant.h"
#include "atl/system_error_win.h"

namespace {

constexpr wchar_t WEB_BROWSER_CLASS_ID[] = L"{8856F961-340A-11D0-A96B-00C04FD705A2}";

}  // namespace

CBrowserWindow::CBrowserWindow() { hookThunk.Init<&CBrowserWindow::HookHandler>(this); }

CBrowserWindow::~CBrowserWindow() {
  // A window released without its window destroyed still has its hook: it
  // must not call into a freed object: it goes before the thunk.
  keyboardHook.Close();
  webBrowser.Release();
  hookThunk.Free();
}

const CInterfaceEntry* CBrowserWindow::InterfaceTable() {
  static const CInterfaceEntry table[] = {
      InterfaceEntry<IServiceProvider, CBrowserWindow>(),
      InterfaceEntry<IInternetSecurityManager, CBrowserWindow>(),
      InterfaceEntry<INewWindowManager, CBrowserWindow>(),
      InterfaceEntry<IDispEventImpl<1, CBrowserWindow, &DIID_DWebBrowserEvents2>,
                     CBrowserWindow>(DIID_DWebBrowserEvents2),
      {nullptr, 0},
  };
  return table;
}

HRESULT CBrowserWindow::Create(HWND parent, const RECT* rect, UINT id) {
  RECT position = rect != nullptr ? *rect : RECT{CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};
  HWND window = ::CreateWindowExW(0, AX_HOST_WINDOW_CLASS, nullptr, WS_CHILD | WS_CLIPCHILDREN, position.left,
                                  position.top, position.right - position.left, position.bottom - position.top,
                                  parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                                  ::GetModuleHandleW(nullptr), nullptr);
  if (window == nullptr) return LastErrorResult();
  if (!SubclassWindow(window)) return LastErrorResult();

  CComPtr<IAxWinHostWindow> host;
  HRESULT result;
  if (SUCCEEDED(QueryHost(host.Receive())) && host) {
    result = host->CreateControlEx(WEB_BROWSER_CLASS_ID, m_hWnd, nullptr, nullptr, IID_NULL, nullptr);
  } else {
    result = CAxWindow::CreateControlEx(WEB_BROWSER_CLASS_ID);
  }
  if (FAILED(result)) return result;

  CComPtr<IObjectWithSite> hostSite;
  result = QueryHost(hostSite.Receive());
  if (FAILED(result)) return result;
  result = hostSite->SetSite(Identity());
  if (FAILED(result)) return result;

  result = QueryControl(webBrowser.Receive());
  if (FAILED(result)) return result;

  {
    CComPtr<IDispatch> sink;
    result = Identity()->QueryInterface(DIID_DWebBrowserEvents2, sink.ReceiveVoid());
    if (FAILED(result)) return result;
    result = AtlAdvise(webBrowser, sink, DIID_DWebBrowserEvents2, &adviseCookie);
    if (FAILED(result)) return result;
  }

  {
    CComPtr<IOleWindow> controlWindow;
    result = webBrowser.QueryInterface(controlWindow.Receive());
    if (FAILED(result)) return result;
    HWND embedding = nullptr;
    result = controlWindow->GetWindow(&embedding);
    if (FAILED(result)) return result;
    if (!shellEmbedding.SubclassWindow(embedding)) return LastErrorResult();
    shellEmbedding.callbacks = static_cast<IBrowserWindowCallbacks*>(this);
  }

  if (!keyboardHook) {
    if (hookThunk.Procedure() == nullptr) return LastErrorResult();
    keyboardHook.Attach(::SetWindowsHookExW(WH_GETMESSAGE, hookThunk.Procedure(), nullptr, ::GetCurrentThreadId()));
    if (!keyboardHook) return LastErrorResult();
  }
  return OnBrowserCreated();
}

HRESULT CBrowserWindow::Navigate(const wchar_t* url) {
  if (!webBrowser) return E_INVALIDARG;
  CComVariant target;
  if (!target.SetString(url)) return E_OUTOFMEMORY;
  return webBrowser->Navigate2(&target, nullptr, nullptr, nullptr, nullptr);
}

void CBrowserWindow::OnFinalMessage(HWND) {
  CComPtr<IUnknown> keepAlive(Identity());
  shellEmbedding.callbacks.Release();
  if (webBrowser && adviseCookie != 0) {
    if (SUCCEEDED(AtlUnadvise(webBrowser, DIID_DWebBrowserEvents2, adviseCookie))) adviseCookie = 0;
  }
  keyboardHook.Close();
}

LRESULT CBrowserWindow::HookHandler(void* object, int code, WPARAM wParam, LPARAM lParam) {
  return static_cast<CBrowserWindow*>(object)->KeyboardHookProc(code, wParam, lParam);
}

LRESULT CBrowserWindow::KeyboardHookProc(int code, WPARAM wParam, LPARAM lParam) {
  auto* message = reinterpret_cast<MSG*>(lParam);
  // Only descendants of the host window: never the host window itself, nor
  // thread messages.
  if (code >= 0 && message != nullptr && m_hWnd != nullptr && message->hwnd != nullptr &&
      ::IsChild(m_hWnd, message->hwnd)) {
    OfferMessageToControl(message);
  }
  return ::CallNextHookEx(keyboardHook.Get(), code, wParam, lParam);
}

void CBrowserWindow::OfferMessageToControl(MSG* message) {
  CComPtr<IOleInPlaceActiveObject> active = QueryAs<IOleInPlaceActiveObject>(webBrowser.Get());
  if (PreTranslateBrowserMessage(message)) {
    message->message = WM_NULL;
  } else if (active && active->TranslateAccelerator(message) == S_OK) {
    message->message = WM_NULL;
  }
}

LRESULT CBrowserWindow::OnEmbeddingPosChanging(UINT, WPARAM, LPARAM, BOOL* handled) {
  if (handled != nullptr) *handled = FALSE;
  return 0;
}

HRESULT CBrowserWindow::OnBrowserCreated() { return S_OK; }
void CBrowserWindow::OnTopNavigateComplete() {}
void CBrowserWindow::OnStatusTextChange(BSTR) {}
void CBrowserWindow::OnProgressChange(long, long) {}
void CBrowserWindow::OnCommandStateChange(long, VARIANT_BOOL) {}
void CBrowserWindow::OnDownloadBegin() {}
void CBrowserWindow::OnDownloadComplete() {}
void CBrowserWindow::OnTitleChange(BSTR) {}
void CBrowserWindow::OnPropertyChange(BSTR) {}
void CBrowserWindow::OnBeforeNavigate2(IDispatch*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*,
                                       VARIANT_BOOL*) {}
void CBrowserWindow::OnNewWindow2(IDispatch**, VARIANT_BOOL*) {}

void CBrowserWindow::OnNavigateComplete2(IDispatch* disp, VARIANT*) {
  if (webBrowser && IsSameObject(disp, webBrowser)) OnTopNavigateComplete();
}

void CBrowserWindow::OnNewWindow3(IDispatch**, VARIANT_BOOL*, DWORD, BSTR, BSTR) {}
void CBrowserWindow::OnDocumentComplete(IDispatch*, VARIANT*) {}
void CBrowserWindow::OnQuit() {}
void CBrowserWindow::OnVisible(VARIANT_BOOL) {}
void CBrowserWindow::OnToolBar(VARIANT_BOOL) {}
void CBrowserWindow::OnMenuBar(VARIANT_BOOL) {}
void CBrowserWindow::OnStatusBar(VARIANT_BOOL) {}
void CBrowserWindow::OnFullScreen(VARIANT_BOOL) {}
void CBrowserWindow::OnTheaterMode(VARIANT_BOOL) {}
void CBrowserWindow::OnNavigateError(IDispatch*, VARIANT*, VARIANT*, VARIANT*, VARIANT_BOOL*) {}

void CBrowserWindow::OnWindowClosing(VARIANT_BOOL, VARIANT_BOOL* cancel) {
  if (cancel != nullptr) *cancel = VARIANT_FALSE;
}

bool CBrowserWindow::PreTranslateBrowserMessage(MSG*) { return false; }
