#include "notifications/host_window_win.h"

#include "atl/com_variant.h"
#include "atl/text.h"
#include "browser/custom_handler_win.h"
#include "notifications/url_rules.h"
#include "notifications/zoom.h"
#include "notifications/zoom_settings_win.h"

namespace {

// Text for the extension. The control may give a null text, or one that does
// not convert to UTF-8: both are sent as the empty string.
std::string TextOf(BSTR text) { return WideToUtf8(BstrToString(text)); }
std::string TextOf(const VARIANT* value) { return WideToUtf8(VariantString(value).value_or(std::wstring())); }

// The document window sits three first-child levels below the host window.
constexpr int DOCUMENT_WINDOW_DEPTH = 3;

}  // namespace

BOOL CHostWindow::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM, LRESULT& result, DWORD) {
  if (message != WM_TIMER) return FALSE;
  if (std::shared_ptr<IHostWindowTab> tab = tab_.lock()) tab->OnPlacementTimer(window, static_cast<UINT_PTR>(wParam));
  result = 0;
  return TRUE;
}

CHostWindow::~CHostWindow() {
  documentWindow_.UnsubclassWindow();
  uiHandler_.Release();
}

bool CHostWindow::IsTopLevel(IDispatch* disp) const { return webBrowser && IsSameObject(disp, webBrowser); }

void CHostWindow::Notify(const Json::Value& message) {
  if (std::shared_ptr<IHostWindowTab> tab = tab_.lock()) tab->SendTabMessage(message);
}

bool CHostWindow::ReturnsToChrome(const std::wstring& url) const {
  std::shared_ptr<IHostWindowTab> tab = tab_.lock();
  return tab && tab->StoredUrlRules().ShouldReturnToChrome(url);
}

void CHostWindow::OnTitleChange(BSTR text) {
  Json::Value message(Json::objectValue);
  message["type"] = "TITLE_CHANGE";
  message["newTitle"] = TextOf(text);
  Notify(message);
}

// Without a cancel flag the navigation could not be stopped: it is left to
// the control rather than shown twice.
void CHostWindow::OnBeforeNavigate2(IDispatch* disp, VARIANT* url, VARIANT*, VARIANT*, VARIANT*, VARIANT*,
                                    VARIANT_BOOL* cancel) {
  if (!HasTab() || cancel == nullptr) return;
  std::optional<std::wstring> target = VariantString(url);
  if (!target || !IsTopLevel(disp) || !ReturnsToChrome(*target)) return;
  *cancel = VARIANT_TRUE;
  Json::Value message(Json::objectValue);
  message["type"] = "RETURN_TO_CHROME";
  message["url"] = WideToUtf8(*target);
  Notify(message);
}

void CHostWindow::OnNavigateComplete2(IDispatch* disp, VARIANT* url) {
  if (!IsTopLevel(disp)) return;
  if (!zoomApplied_) {
    zoomApplied_ = true;
    ApplyStoredZoom();
  }
  Json::Value message(Json::objectValue);
  message["type"] = "NAVIGATE_COMPLETE";
  message["url"] = TextOf(url);
  Notify(message);
  InstallUIHandler();
  AttachDocumentWindow();
}

// Each new document starts without our handler, so it is given again on
// every top-level completion.
void CHostWindow::InstallUIHandler() {
  if (!uiHandler_) {
    CComObject<CCustomHandler>* handler = nullptr;
    if (SUCCEEDED(CComObject<CCustomHandler>::CreateInstance(&handler))) {
      uiHandler_ = QueryAs<IDocHostUIHandler>(static_cast<IDocHostUIHandler*>(handler));
    }
  }
  if (!webBrowser || !uiHandler_) return;
  CComPtr<IDispatch> document;
  if (FAILED(webBrowser->get_Document(document.Receive())) || !document) return;
  CComPtr<ICustomDoc> customDoc = QueryAs<ICustomDoc>(document.Get());
  if (customDoc) customDoc->SetUIHandler(uiHandler_);
}

void CHostWindow::AttachDocumentWindow() {
  if (documentWindowAttached_) return;
  HWND window = m_hWnd;
  for (int level = 0; level < DOCUMENT_WINDOW_DEPTH && window != nullptr; ++level) {
    window = ::GetWindow(window, GW_CHILD);
  }
  if (window == nullptr) return;
  documentWindowAttached_ = documentWindow_.SubclassWindow(window) != FALSE;
}

// A new window that belongs in Chrome is cancelled and handed over; one that
// cannot be cancelled (no flag to write) stays with the control.
void CHostWindow::OnNewWindow3(IDispatch** ppDisp, VARIANT_BOOL* cancel, DWORD, BSTR, BSTR url) {
  std::shared_ptr<IHostWindowTab> tab = tab_.lock();
  if (!tab) return;
  std::string target = TextOf(url);
  if (url != nullptr && ReturnsToChrome(BstrToString(url))) {
    if (cancel == nullptr) return;
    Json::Value message(Json::objectValue);
    message["type"] = "NEW_WINDOW";
    message["url"] = target;
    message["features"] = WideToUtf8(features_);
    Notify(message);
    *cancel = VARIANT_TRUE;
    return;
  }
  if (!tab->ChromePopupsEnabled()) return;
  OpenInPopupTab(*tab, ppDisp, target);
}

bool CHostWindow::OpenInPopupTab(IHostWindowTab& tab, IDispatch** ppDisp, const std::string& url) {
  // Without a place to name the new browser the popup tab would stay empty.
  if (ppDisp == nullptr) return false;
  CComPtr<IDispatch> application;
  int32_t popupId = 0;
  if (FAILED(tab.OpenPopupTab(application.Receive(), &popupId)) || !application) return false;
  *ppDisp = application.Detach();

  Json::Value message(Json::objectValue);
  message["type"] = "NEW_WINDOW";
  message["url"] = url;
  message["features"] = WideToUtf8(features_);
  message["popupHostWindowId"] = popupId;
  Notify(message);
  return true;
}

STDMETHODIMP CHostWindow::EvaluateNewWindow(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR newFeatures, BOOL, DWORD, DWORD) {
  features_ = newFeatures != nullptr ? newFeatures : L"";
  return E_FAIL;
}

void CHostWindow::OnWindowClosing(VARIANT_BOOL, VARIANT_BOOL* cancel) {
  Json::Value message(Json::objectValue);
  message["type"] = "WINDOW_CLOSING";
  Notify(message);
  // The page may close; the host keeps its window all the same.
  if (cancel != nullptr) *cancel = VARIANT_FALSE;
}

bool CHostWindow::PreTranslateBrowserMessage(MSG* message) {
  if (message == nullptr || message->message != WM_KEYDOWN) return false;
  bool control = ::GetKeyState(VK_LCONTROL) < 0 || ::GetKeyState(VK_RCONTROL) < 0;
  if (!control) return false;
  if (std::optional<int> step = ZoomStepForKey(static_cast<unsigned>(message->wParam))) StepZoom(*step);
  return false;
}

void CHostWindow::ApplyStoredZoom() {
  if (NeedsHostZoom()) ShowZoom(ReadZoomFactor());
}

void CHostWindow::StepZoom(int step) {
  if (!NeedsHostZoom()) return;
  SetZoom(SteppedZoom(ReadZoomFactor(), step));
}

// The value is stored even when the control refuses it.
void CHostWindow::SetZoom(uint32_t percent) {
  ShowZoom(percent);
  StoreZoomFactor(percent);
}

// The control's answer is not looked at.
void CHostWindow::ShowZoom(uint32_t percent) {
  if (!webBrowser) return;
  CComVariant zoom;
  zoom.SetLong(static_cast<long>(percent));
  webBrowser->ExecWB(OLECMDID_OPTICAL_ZOOM, OLECMDEXECOPT_DODEFAULT, &zoom, nullptr);
}
