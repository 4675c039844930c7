#pragma once
#include <windows.h>
#include <mshtmhst.h>

#include <json/json.h>

#include <memory>
#include <string>

#include "atl/com_ptr.h"
#include "browser/browser_window_win.h"
#include "notifications/host_window_tab_win.h"
#include "notifications/mshtml_window_win.h"

// The browser window of one tab: tells the extension what happens inside the
// control, through the tab, which stamps each message with its id; sends
// navigations and new windows back to Chrome by the URL rules; hands the
// docked placement's timers to the tab and keeps, for old controls, the page
// zoom. Always created as a CComObject<CHostWindow>.
class CHostWindow : public CBrowserWindow {
 public:
  // The tab that owns this window. The window may outlive it (the control
  // holds the window until its own window goes); from then on nothing is
  // sent and the timers do nothing.
  void BelongTo(std::weak_ptr<IHostWindowTab> tab) { tab_ = std::move(tab); }
  bool BelongsTo(const IHostWindowTab& tab) const { return tab_.lock().get() == &tab; }
  bool HasTab() const { return !tab_.expired(); }

  // Only the placement timers: every other message goes on to the host
  // window's own procedure.
  BOOL ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                            DWORD mapId) override;
  ~CHostWindow() override;

  void OnTitleChange(BSTR text) override;
  void OnBeforeNavigate2(IDispatch* disp, VARIANT* url, VARIANT* flags, VARIANT* targetFrameName, VARIANT* postData,
                         VARIANT* headers, VARIANT_BOOL* cancel) override;
  void OnNavigateComplete2(IDispatch* disp, VARIANT* url) override;
  void OnNewWindow3(IDispatch** ppDisp, VARIANT_BOOL* cancel, DWORD flags, BSTR urlContext, BSTR url) override;
  void OnWindowClosing(VARIANT_BOOL isChildWindow, VARIANT_BOOL* cancel) override;
  // Ctrl with plus, minus or 0 steps the page zoom of an old control; the
  // key always goes on to the control too.
  bool PreTranslateBrowserMessage(MSG* message) override;

  // Remembers the features of the window about to open, for the next
  // "NEW_WINDOW"; the decision stays with the control's default policy.
  STDMETHOD(EvaluateNewWindow)(LPCWSTR url, LPCWSTR name, LPCWSTR urlContext, LPCWSTR features, BOOL replace,
                               DWORD flags, DWORD userActionTime) override;

  // True when `disp` is this window's own control rather than a frame.
  bool IsTopLevel(IDispatch* disp) const;

  // The stored zoom for an old control; nothing for a newer one.
  void ApplyStoredZoom();
  // +1 zooms in, -1 out, 0 resets; the result is applied and stored.
  void StepZoom(int step);
  void SetZoom(uint32_t percent);

  // The handler given to the current document, and the document's window
  // once subclassed.
  IDocHostUIHandler* UIHandler() const { return uiHandler_.Get(); }
  HWND DocumentWindow() const { return documentWindow_.m_hWnd; }

 private:
  void Notify(const Json::Value& message);
  bool ReturnsToChrome(const std::wstring& url) const;
  void ShowZoom(uint32_t percent);
  void InstallUIHandler();
  void AttachDocumentWindow();
  // A new window opened in a popup tab of its own; false when none could be
  // made, which leaves the window to the control.
  bool OpenInPopupTab(IHostWindowTab& tab, IDispatch** ppDisp, const std::string& url);

  std::weak_ptr<IHostWindowTab> tab_;
  CComPtr<IDocHostUIHandler> uiHandler_;
  std::wstring features_;
  CMSHTMLWindow documentWindow_;
  bool documentWindowAttached_ = false;
  bool zoomApplied_ = false;
};
