#pragma once
#include <windows.h>

#include <json/json.h>

#include <cstdint>

#include "notifications/url_rules.h"
#include "tabs/anchor_color.h"

class CTab;

// What a tab needs of the host around it: the channel to the extension, what
// it reads of the options, the anchor colour, the window that parks undocked
// tabs, and new popup tabs. The handler implements it; tabs and their windows
// know nothing more of the handler.
class ITabOwner : public IAnchorColorSource {
 public:
  virtual bool SendJson(const Json::Value& message) = 0;
  // The last options' "enable-chrome-popups".
  virtual bool ChromePopupsEnabled() const = 0;
  // The URL rules of the last options, compiled when they were stored.
  virtual UrlRules& StoredUrlRules() = 0;
  // The host's main window: tabs live under it while they are not docked.
  virtual HWND ParkingWindow() const = 0;
  // A registered tab whose window is a hidden popup under the desktop. On
  // failure `outTab` is null and `outId` still names the id used up. Sends
  // nothing: the caller tells the extension.
  virtual HRESULT CreatePopupTab(CTab** outTab, int32_t* outId) = 0;

 protected:
  ~ITabOwner() = default;
};
