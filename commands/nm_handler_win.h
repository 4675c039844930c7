#pragma once
#include <windows.h>

#include <json/json.h>

#include <cstdint>

#include "channel/native_messaging_helper.h"
#include "channel/stdio_channel_win.h"
#include "commands/options.h"

// The host's command handler: carries out the commands addressed to the host
// as a whole and owns the channel, the options and the anchor colour.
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

  int32_t nextHostWindowId = 1;
  uint32_t anchorColor = INITIAL_ANCHOR_COLOR;

 private:
  void OnCheckVersion(const Json::Value& message);
  void OnPing(const Json::Value& message);
  void OnUpgrade(const Json::Value& message);
  void OnInitRegistry(const Json::Value& message);
  void OnOptions(const Json::Value& message);
  void OnSetCompatMode(const Json::Value& message);
  void OnShowIeOptions(const Json::Value& message);
  void OnGetEnterpriseSettings(const Json::Value& message);

  struct Command {
    const char* type;
    void (CNMHandler::*run)(const Json::Value& message);
  };
  static const Command COMMANDS[];

  StdioChannel channel_;
  HWND mainWindow_;
  Options options_;
};
