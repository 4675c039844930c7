#include "tabs/tab_win.h"

#include <mshtmhst.h>

#include <string>

#include "atl/text_conversion.h"
#include "commands/message_members.h"
#include "commands/nm_handler_win.h"

// Tested in this order; a type matches at most one row.
const CTab::Command CTab::COMMANDS[] = {
    {"TABDEACTIVATED", &CTab::OnTabDeactivated},
    {"DETACH", &CTab::OnDetach},
    {"NAVIGATE", &CTab::OnNavigate},
};

CTab::CTab(CNMHandler* owner, int32_t id) : handler(owner), hostWindowId(id) {}

// The window object may outlive the tab (the control holds it until its
// window goes): it must not send through a tab that is gone.
CTab::~CTab() {
  if (hostWindow) hostWindow->tab = nullptr;
  hostWindow.Release();
}

HRESULT CTab::CreateHostWindow() { return CreateHostWindowUnder(handler->MainWindow()); }

HRESULT CTab::CreatePopupHostWindow(HWND parent) { return CreateHostWindowUnder(parent); }

HRESULT CTab::CreateHostWindowUnder(HWND parent) {
  CComObject<CHostWindow>* window = nullptr;
  HRESULT result = CComObject<CHostWindow>::CreateInstance(&window);
  if (FAILED(result)) return result;
  window->tab = this;
  hostWindow = window;
  RECT empty = {0, 0, 0, 0};
  result = window->Create(parent, &empty, 0);
  if (FAILED(result)) {
    if (window->m_hWnd != nullptr) window->DestroyWindow();
    return result;
  }
  EnableFormsAutocomplete(*window);
  return result;
}

void EnableFormsAutocomplete(CBrowserWindow& window) {
  CComPtr<IAxWinAmbientDispatch> ambient;
  if (FAILED(window.QueryHost(ambient.Receive())) || !ambient) return;
  DWORD flags = 0;
  if (FAILED(ambient->get_DocHostFlags(&flags))) return;
  ambient->put_DocHostFlags(flags | DOCHOSTUIFLAG_ENABLE_FORMS_AUTOCOMPLETE);
}

void CTab::HandleTabMessage(const Json::Value& message) {
  std::optional<std::string> type = MessageType(message);
  if (!type) return;
  for (const Command& command : COMMANDS) {
    if (*type == command.type) {
      (this->*command.run)(message);
      return;
    }
  }
}

bool CTab::SendTabMessage(const Json::Value& message) {
  Json::Value stamped = message;
  stamped["hostWindowId"] = hostWindowId;
  return handler->SendJson(stamped);
}

bool CTab::SendTabType(const char* type) {
  Json::Value message(Json::objectValue);
  message["type"] = type;
  return SendTabMessage(message);
}

void CTab::OnTabDeactivated(const Json::Value&) {
  if (hostWindow) hostWindow->ShowWindow(SW_HIDE);
}

void CTab::OnDetach(const Json::Value&) {
  if (!hostWindow) return;
  hostWindow->ShowWindow(SW_HIDE);
  hostWindow->SetParent(handler->MainWindow());
}

// A missing "url", or one that is not a string, navigates to the empty URL.
void CTab::OnNavigate(const Json::Value& message) {
  if (!hostWindow) return;
  std::wstring url = Utf8ToWide(StringMember(message, "url").value_or(std::string()));
  hostWindow->Navigate(url.c_str());
}
