#include "tabs/tab_win.h"

#include <mshtmhst.h>

#include <string>

#include "atl/text.h"
#include "channel/message_members.h"
#include "tabs/attach_outcome.h"

// Tested in this order; a type matches at most one row.
const CommandRow<CTab> CTab::COMMANDS[] = {
    {"TABACTIVATED", &CTab::OnTabActivated},
    {"TABDEACTIVATED", &CTab::OnTabDeactivated},
    {"RESIZE", &CTab::OnResize},
    {"DETACH", &CTab::OnDetach},
    {"ATTACH", &CTab::OnAttach},
    {"NAVIGATE", &CTab::OnNavigate},
};

CTab::CTab(ITabOwner* owner, int32_t id) : owner_(owner), hostWindowId_(id), placement_(*owner) {}

CTab::~CTab() = default;

HRESULT CTab::CreateHostWindow() { return CreateHostWindowUnder(owner_->ParkingWindow()); }

// Asked before the tab is registered: without the object the popup could
// only be abandoned, registered and never shown.
HRESULT CTab::CreatePopupHostWindow(HWND parent) {
  HRESULT result = CreateHostWindowUnder(parent);
  if (FAILED(result)) return result;
  if (hostWindow_->webBrowser) result = hostWindow_->webBrowser->get_Application(popupApplication_.Receive());
  if (SUCCEEDED(result) && popupApplication_) return result;
  DestroyHostWindow();
  return FAILED(result) ? result : E_FAIL;
}

HRESULT CTab::CreateHostWindowUnder(HWND parent) {
  CComObject<CHostWindow>* window = nullptr;
  HRESULT result = CComObject<CHostWindow>::CreateInstance(&window);
  if (FAILED(result)) return result;
  window->BelongTo(weak_from_this());
  hostWindow_ = window;
  RECT empty = {0, 0, 0, 0};
  result = window->Create(parent, &empty, 0);
  if (FAILED(result)) {
    DestroyHostWindow();
    return result;
  }
  EnableFormsAutocomplete(*window);
  return result;
}

void CTab::DestroyHostWindow() {
  if (hostWindow_ && hostWindow_->m_hWnd != nullptr) hostWindow_->DestroyWindow();
}

void EnableFormsAutocomplete(CBrowserWindow& window) {
  CComPtr<IAxWinAmbientDispatch> ambient;
  if (FAILED(window.QueryHost(ambient.Receive())) || !ambient) return;
  DWORD flags = 0;
  if (FAILED(ambient->get_DocHostFlags(&flags))) return;
  ambient->put_DocHostFlags(flags | DOCHOSTUIFLAG_ENABLE_FORMS_AUTOCOMPLETE);
}

HRESULT CTab::OpenPopupTab(IDispatch** outApplication, int32_t* outId) {
  if (outApplication == nullptr) return E_POINTER;
  *outApplication = nullptr;
  CTab* popup = nullptr;
  HRESULT result = owner_->CreatePopupTab(&popup, outId);
  if (FAILED(result)) return result;
  if (popup == nullptr) return E_FAIL;
  *outApplication = popup->popupApplication_.Detach();
  return result;
}

void CTab::HandleTabMessage(const Json::Value& message) {
  std::optional<std::string> type = MessageType(message);
  if (type) RunCommand(*this, COMMANDS, *type, message);
}

bool CTab::SendTabMessage(const Json::Value& message) {
  Json::Value stamped = message;
  stamped["hostWindowId"] = hostWindowId_;
  return owner_->SendJson(stamped);
}

bool CTab::SendTabType(const char* type) {
  Json::Value message(Json::objectValue);
  message["type"] = type;
  return SendTabMessage(message);
}

HRESULT CTab::Attach(const std::wstring& title, int32_t width, int32_t height) {
  if (!hostWindow_) return E_FAIL;
  return DockIntoChrome(hostWindow_->m_hWnd, title, width, height, placement_);
}

void CTab::UpdatePlacement(int32_t width, int32_t height) {
  if (hostWindow_) placement_.UpdatePlacement(hostWindow_->m_hWnd, width, height);
}

// A parked tab stays hidden; a popup that was never docked is shown where it is.
void CTab::OnTabActivated(const Json::Value&) {
  if (!hostWindow_ || hostWindow_->GetParent() == owner_->ParkingWindow()) return;
  hostWindow_->ShowWindow(SW_SHOW);
  ::UpdateWindow(hostWindow_->m_hWnd);
  UpdatePlacement(-1, -1);
}

void CTab::OnResize(const Json::Value& message) {
  UpdatePlacement(PixelMember(message, "innerWidth", 0), PixelMember(message, "innerHeight", 0));
}

// Always exactly one reply. Without a string "tabTitle" there is nothing to
// look for: that is a failure, not a reason to retry.
void CTab::OnAttach(const Json::Value& message) {
  std::optional<std::string> title = StringMember(message, "tabTitle");
  if (!title) {
    SendTabType("ATTACH_FAILED");
    return;
  }
  HRESULT outcome = Attach(Utf8ToWide(*title), PixelMember(message, "innerWidth", 0),
                           PixelMember(message, "innerHeight", 0));
  SendTabType(AttachReplyType(outcome));
}

void CTab::OnTabDeactivated(const Json::Value&) {
  if (hostWindow_) hostWindow_->ShowWindow(SW_HIDE);
}

void CTab::OnDetach(const Json::Value&) {
  if (!hostWindow_) return;
  hostWindow_->ShowWindow(SW_HIDE);
  hostWindow_->SetParent(owner_->ParkingWindow());
}

// A missing "url", or one that is not a string, navigates to the empty URL.
void CTab::OnNavigate(const Json::Value& message) {
  if (!hostWindow_) return;
  std::wstring url = Utf8ToWide(StringMember(message, "url").value_or(std::string()));
  hostWindow_->Navigate(url.c_str());
}
