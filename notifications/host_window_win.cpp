#include "notifications/host_window_win.h"

#include "atl/com_bstr.h"
#include "atl/com_variant.h"
#include "atl/text_conversion.h"
#include "browser/custom_handler_win.h"
#include "commands/message_members.h"
#include "commands/nm_handler_win.h"
#include "tabs/tab_win.h"

namespace {

// Text for the extension. The control may give a null text, or one that does
// not convert to UTF-8: both are sent as the empty string.
std::string TextOf(BSTR text) { return WideToUtf8(BstrToString(text)); }
std::string TextOf(const VARIANT* value) { return WideToUtf8(VariantString(value).value_or(std::wstring())); }

// The document window sits three first-child levels below the host window.
constexpr int DOCUMENT_WINDOW_DEPTH = 3;

}  // namespace

CHostWindow::~CHostWindow() {
  documentWindow.UnsubclassWindow();
  uiHandler.Release();
}

bool CHostWindow::IsTopLevel(IDispatch* disp) const { return webBrowser && IsSameObject(disp, webBrowser); }

void CHostWindow::Notify(const Json::Value& message) {
  if (tab != nullptr) tab->SendTabMessage(message);
}

void CHostWindow::OnTitleChange(BSTR text) {
  Json::Value message(Json::objectValue);
  message["type"] = "TITLE_CHANGE";
  message["newTitle"] = TextOf(text);
  Notify(message);
}

void CHostWindow::OnNavigateComplete2(IDispatch* disp, VARIANT* url) {
  if (!IsTopLevel(disp)) return;
  if (!zoomApplied) {
    zoomApplied = true;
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
  if (!uiHandler) {
    CComObject<CCustomHandler>* handler = nullptr;
    if (SUCCEEDED(CComObject<CCustomHandler>::CreateInstance(&handler))) {
      uiHandler = QueryAs<IDocHostUIHandler>(static_cast<IDocHostUIHandler*>(handler));
    }
  }
  if (!webBrowser || !uiHandler) return;
  CComPtr<IDispatch> document;
  if (FAILED(webBrowser->get_Document(document.Receive())) || !document) return;
  CComPtr<ICustomDoc> customDoc = QueryAs<ICustomDoc>(document.Get());
  if (customDoc) customDoc->SetUIHandler(uiHandler);
}

void CHostWindow::AttachDocumentWindow() {
  if (documentWindowAttached_) return;
  HWND window = m_hWnd;
  for (int level = 0; level < DOCUMENT_WINDOW_DEPTH && window != nullptr; ++level) {
    window = ::GetWindow(window, GW_CHILD);
  }
  if (window == nullptr) return;
  documentWindowAttached_ = documentWindow.SubclassWindow(window) != FALSE;
}

void CHostWindow::OnNewWindow3(IDispatch** ppDisp, VARIANT_BOOL*, DWORD, BSTR, BSTR url) {
  if (tab == nullptr) return;
  std::string target = TextOf(url);
  if (!BoolValue(tab->handler->GetOption("enable-chrome-popups", false), false)) return;
  OpenInPopupTab(ppDisp, target);
}

bool CHostWindow::OpenInPopupTab(IDispatch** ppDisp, const std::string& url) {
  // Without a place to name the new browser the popup tab would stay empty.
  if (ppDisp == nullptr) return false;
  CTab* popup = nullptr;
  int32_t popupId = 0;
  if (FAILED(tab->handler->CreatePopupTab(&popup, &popupId)) || popup == nullptr) return false;
  CComPtr<IDispatch> application;
  if (!popup->hostWindow->webBrowser ||
      FAILED(popup->hostWindow->webBrowser->get_Application(application.Receive())) || !application) {
    return false;
  }
  *ppDisp = application.Detach();

  Json::Value message(Json::objectValue);
  message["type"] = "NEW_WINDOW";
  message["url"] = url;
  message["features"] = WideToUtf8(features);
  message["popupHostWindowId"] = popupId;
  Notify(message);
  return true;
}

STDMETHODIMP CHostWindow::EvaluateNewWindow(LPCWSTR, LPCWSTR, LPCWSTR, LPCWSTR newFeatures, BOOL, DWORD, DWORD) {
  features = newFeatures != nullptr ? newFeatures : L"";
  return E_FAIL;
}

void CHostWindow::OnWindowClosing(VARIANT_BOOL, VARIANT_BOOL* cancel) {
  Json::Value message(Json::objectValue);
  message["type"] = "WINDOW_CLOSING";
  Notify(message);
  // The page may close; the host keeps its window all the same.
  if (cancel != nullptr) *cancel = VARIANT_FALSE;
}
