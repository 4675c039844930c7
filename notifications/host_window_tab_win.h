#pragma once
#include <windows.h>

#include <json/json.h>

#include <cstdint>

#include "notifications/url_rules.h"

// What a host window needs of the tab that owns it: the way out to the
// extension (stamped with the tab's id), the stored URL rules and popup
// switch, new popup tabs, and the docked placement, which the tab keeps and
// whose timers run on the host window. The tab implements it.
class IHostWindowTab {
 public:
  virtual bool SendTabMessage(const Json::Value& message) = 0;
  // The URL rules of the last options, compiled when they were stored.
  virtual UrlRules& StoredUrlRules() = 0;
  // The last options' "enable-chrome-popups".
  virtual bool ChromePopupsEnabled() const = 0;
  // A new registered popup tab: the application object of its control
  // (counted), to be named as the browser of a new window, and its id. On
  // failure the object is null and no tab is left. Sends nothing: the caller
  // tells the extension.
  virtual HRESULT OpenPopupTab(IDispatch** outApplication, int32_t* outId) = 0;
  // A WM_TIMER of the host window `window`.
  virtual void OnPlacementTimer(HWND window, UINT_PTR id) = 0;

 protected:
  ~IHostWindowTab() = default;
};
