#pragma once
#include <windows.h>
#include <mshtmhst.h>

#include <json/json.h>

#include <string>

#include "atl/com_ptr.h"
#include "browser/browser_window_win.h"
#include "notifications/mshtml_window_win.h"

class CTab;

// The browser window of one tab: tells the extension what happens inside the
// control, through the tab, which stamps each message with its id. Always
// created as a CComObject<CHostWindow>.
class CHostWindow : public CBrowserWindow {
 public:
  ~CHostWindow() override;

  void OnTitleChange(BSTR text) override;
  void OnNavigateComplete2(IDispatch* disp, VARIANT* url) override;
  void OnNewWindow3(IDispatch** ppDisp, VARIANT_BOOL* cancel, DWORD flags, BSTR urlContext, BSTR url) override;
  void OnWindowClosing(VARIANT_BOOL isChildWindow, VARIANT_BOOL* cancel) override;

  // Remembers the features of the window about to open, for the next
  // "NEW_WINDOW"; the decision stays with the control's default policy.
  STDMETHOD(EvaluateNewWindow)(LPCWSTR url, LPCWSTR name, LPCWSTR urlContext, LPCWSTR features, BOOL replace,
                               DWORD flags, DWORD userActionTime) override;

  // True when `disp` is this window's own control rather than a frame.
  bool IsTopLevel(IDispatch* disp) const;

  CComPtr<IDocHostUIHandler> uiHandler;
  std::wstring features;
  CMSHTMLWindow documentWindow;
  // The owning tab; null once the tab is gone, after which nothing is sent.
  CTab* tab = nullptr;
  bool zoomApplied = false;

 private:
  void Notify(const Json::Value& message);
  void InstallUIHandler();
  void AttachDocumentWindow();
  // A new window opened in a popup tab of its own; false when none could be
  // made, which leaves the window to the control.
  bool OpenInPopupTab(IDispatch** ppDisp, const std::string& url);

  bool documentWindowAttached_ = false;
};
