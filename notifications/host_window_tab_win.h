#pragma once
#include <windows.h>

#include <json/json.h>

#include <cstdint>

#include "notifications/url_rules.h"
#include "tabs/anchor_color.h"

// What a host window needs of the tab that owns it: the way out to the
// extension (stamped with the tab's id), the options, the anchor colour and
// new popup tabs. The tab implements it.
class IHostWindowTab : public IAnchorColorSource {
 public:
  virtual bool SendTabMessage(const Json::Value& message) = 0;
  // The URL rules of the last options, compiled when they were stored.
  virtual UrlRules& StoredUrlRules() = 0;
  virtual Json::Value GetOption(const char* name, const Json::Value& defaultValue) const = 0;
  // A new registered popup tab: the application object of its control
  // (counted), to be named as the browser of a new window, and its id. On
  // failure the object is null and no tab is left. Sends nothing: the caller
  // tells the extension.
  virtual HRESULT OpenPopupTab(IDispatch** outApplication, int32_t* outId) = 0;

 protected:
  ~IHostWindowTab() = default;
};
