#pragma once
#include <windows.h>

#include <json/json.h>

#include <cstdint>
#include <optional>
#include <string>

#include "channel/command_table.h"
#include "channel/native_messaging_helper.h"
#include "channel/stdio_channel_win.h"
#include "commands/options.h"
#include "tabs/tab_owner_win.h"
#include "tabs/tab_registry_win.h"

// The host's command handler: carries out the commands addressed to the host
// as a whole, keeps the registry of tabs and hands every message that names a
// tab on to it, and owns the channel, the options and the anchor colour.
class CNMHandler : public CNativeMessagingHelper, public ITabOwner {
 public:
  // What "OPTIONS" does with the DEP switches: the process's own policy,
  // which belongs to the host process, not to the commands.
  using DepPolicyApplier = void (*)(bool enableDep, bool enableAtlDep);

  // Tab ids start at `firstHostWindowId`, 1 but in tests of the id range.
  CNMHandler(HWND mainWindow, HANDLE input, HANDLE output, DepPolicyApplier applyDepPolicy,
             int32_t firstHostWindowId = 1);
  ~CNMHandler() override;

  // The report of a failure to start, when nothing can be received.
  std::optional<std::string> StartChannel();
  void StopChannel();

  void HandleMessage(const Json::Value& message) override;
  void OnChannelClosed() override;

  void StoreOptions(const Json::Value& value);
  void SetAnchorColor(const Json::Value& value);

  // ITabOwner
  bool SendJson(const Json::Value& message) override { return CNativeMessagingHelper::SendJson(message); }
  bool ChromePopupsEnabled() const override;
  UrlRules& StoredUrlRules() override { return urlRules_; }
  uint32_t AnchorColor() const override { return anchorColor_; }
  HWND ParkingWindow() const override { return mainWindow_; }
  HRESULT CreatePopupTab(CTab** outTab, int32_t* outId) override;

  const CTabRegistry& Tabs() const { return tabs_; }
  // One member of the last options, or `defaultValue`.
  Json::Value GetOption(const char* name, const Json::Value& defaultValue) const;

 private:
  void OnCreate(const Json::Value& message);
  void OnCheckVersion(const Json::Value& message);
  void OnPing(const Json::Value& message);
  void OnUpgrade(const Json::Value& message);
  void OnInitRegistry(const Json::Value& message);
  void OnOptions(const Json::Value& message);
  void OnSetCompatMode(const Json::Value& message);
  void OnShowIeOptions(const Json::Value& message);
  void OnGetEnterpriseSettings(const Json::Value& message);
  void OnCanAttach(const Json::Value& message);

  static const CommandRow<CNMHandler> COMMANDS[];

  StdioChannel channel_;
  HWND mainWindow_;
  DepPolicyApplier applyDepPolicy_;
  Options options_;
  UrlRules urlRules_;
  uint32_t anchorColor_ = INITIAL_ANCHOR_COLOR;
  // Declared last: tabs go first, while the channel they send through is
  // still there.
  CTabRegistry tabs_;
};
