#pragma once
#include <windows.h>

#include <json/json.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "channel/native_messaging_helper.h"
#include "channel/stdio_channel_win.h"
#include "commands/options.h"

class CTab;

// The host's command handler: carries out the commands addressed to the host
// as a whole, keeps the registry of tabs and hands every message that names a
// tab on to it, and owns the channel, the options and the anchor colour.
class CNMHandler : public CNativeMessagingHelper {
 public:
  CNMHandler(HWND mainWindow, HANDLE input, HANDLE output);
  ~CNMHandler() override;

  void StartChannel();
  void StopChannel();

  void HandleMessage(const Json::Value& message) override;
  void OnChannelClosed() override;

  Json::Value GetOption(const char* name, const Json::Value& defaultValue) const;
  void StoreOptions(const Json::Value& value);
  void SetAnchorColor(const Json::Value& value);
  const Options& StoredOptions() const { return options_; }
  HWND MainWindow() const { return mainWindow_; }

  // A registered tab whose window is a hidden popup under the desktop. On
  // failure `outTab` is null and `outId` still names the id used up. Sends
  // nothing: the caller tells the extension.
  HRESULT CreatePopupTab(CTab** outTab, int32_t* outId);

  int32_t nextHostWindowId = 1;
  // Every tab created so far, by id; kept until the handler goes.
  std::map<int32_t, std::unique_ptr<CTab>> tabs;
  uint32_t anchorColor = INITIAL_ANCHOR_COLOR;

 private:
  std::optional<int32_t> TakeHostWindowId();
  HRESULT AddTab(int32_t id, bool popup, CTab** outTab);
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

  struct Command {
    const char* type;
    void (CNMHandler::*run)(const Json::Value& message);
  };
  static const Command COMMANDS[];

  StdioChannel channel_;
  HWND mainWindow_;
  Options options_;
};
