#pragma once
#include <windows.h>

#include <json/json.h>

#include <cstdint>
#include <memory>
#include <string>

#include "atl/com_object.h"
#include "atl/com_ptr.h"
#include "channel/command_table.h"
#include "notifications/host_window_win.h"
#include "tabs/dock_placement_win.h"
#include "tabs/tab_owner_win.h"

// One tab that the extension shows in Chrome with its page rendered by the
// control in this process: it receives every message addressed to its host
// window id, and stamps that id on everything it sends. Owned by the
// handler's registry for the life of the process, through a shared pointer
// so that its host window, which may outlive it, holds it weakly; the host
// window reaches the rest of the host only through it.
class CTab : public IHostWindowTab, public std::enable_shared_from_this<CTab> {
 public:
  CTab(ITabOwner* owner, int32_t hostWindowId);
  virtual ~CTab();
  CTab(const CTab&) = delete;
  CTab& operator=(const CTab&) = delete;

  // The host window as a hidden child of the main window, or of `parent`
  // for a popup. A popup's control must give its application object, which
  // the page's new window is opened in. A failed creation leaves no window
  // behind.
  HRESULT CreateHostWindow();
  HRESULT CreatePopupHostWindow(HWND parent);

  // One message routed here by the handler; types that are no tab command
  // are passed over.
  void HandleTabMessage(const Json::Value& message);

  // A copy of `message` with "hostWindowId" set to this tab's id.
  bool SendTabMessage(const Json::Value& message) override;
  bool SendTabType(const char* type);

  // Docks the host window into the Chrome window whose text contains
  // `title`: 0, ATTACH_E_RETRY, ATTACH_E_METRO, or E_FAIL without a window.
  HRESULT Attach(const std::wstring& title, int32_t width, int32_t height);
  // A new page-area size (-1 for either only raises the window).
  void UpdatePlacement(int32_t width, int32_t height);

  // What the host window needs of the owner.
  UrlRules& StoredUrlRules() override { return owner_->StoredUrlRules(); }
  bool ChromePopupsEnabled() const override { return owner_->ChromePopupsEnabled(); }
  HRESULT OpenPopupTab(IDispatch** outApplication, int32_t* outId) override;
  void OnPlacementTimer(HWND window, UINT_PTR id) override { placement_.OnTimer(window, id); }

  int32_t HostWindowId() const { return hostWindowId_; }
  // Null when the window could not be made.
  CComObject<CHostWindow>* HostWindow() const { return hostWindow_.Get(); }
  const DockPlacement& Placement() const { return placement_; }

 private:
  HRESULT CreateHostWindowUnder(HWND parent);
  void DestroyHostWindow();

  ITabOwner* const owner_;
  const int32_t hostWindowId_;
  CComPtr<CComObject<CHostWindow>> hostWindow_;
  // Reads the colour from the owner, which outlives every tab.
  DockPlacement placement_;
  // A popup's application object from its creation until it is handed to
  // the page that opened it.
  CComPtr<IDispatch> popupApplication_;

  void OnTabActivated(const Json::Value& message);
  void OnTabDeactivated(const Json::Value& message);
  void OnResize(const Json::Value& message);
  void OnAttach(const Json::Value& message);
  void OnDetach(const Json::Value& message);
  void OnNavigate(const Json::Value& message);

  static const CommandRow<CTab> COMMANDS[];
};

// Lets the control's documents offer form autocomplete, keeping every other
// host flag; nothing changes when the host object cannot be asked.
void EnableFormsAutocomplete(CBrowserWindow& window);
