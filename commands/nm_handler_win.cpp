#include "commands/nm_handler_win.h"

#include <cstring>

#include "atl/system_error_text_win.h"
#include "channel/failure_reports.h"
#include "channel/message_members.h"
#include "commands/compat_mode.h"
#include "commands/enterprise_settings.h"
#include "commands/upgrade_request.h"
#include "config/feature_control.h"
#include "install/self_updater.h"
#include "install/version.h"
#include "tabs/chrome_window_search_win.h"

// Tested in this order; a type matches at most one row.
const CommandRow<CNMHandler> CNMHandler::COMMANDS[] = {
    {"CREATE", &CNMHandler::OnCreate},
    {"CHECK_VERSION", &CNMHandler::OnCheckVersion},
    {"PING", &CNMHandler::OnPing},
    {"UPGRADE", &CNMHandler::OnUpgrade},
    {"INITREGISTRY", &CNMHandler::OnInitRegistry},
    {"OPTIONS", &CNMHandler::OnOptions},
    {"SET_COMPAT_MODE", &CNMHandler::OnSetCompatMode},
    {"SHOW_IE_OPTIONS", &CNMHandler::OnShowIeOptions},
    {"GET_ENTERPRISE_SETTINGS", &CNMHandler::OnGetEnterpriseSettings},
    {"CAN_ATTACH", &CNMHandler::OnCanAttach},
};

// The channel is handed to the base before it is constructed; the base only
// keeps the reference until the first message arrives.
CNMHandler::CNMHandler(HWND mainWindow, HANDLE input, HANDLE output, DepPolicyApplier applyDepPolicy,
                       int32_t firstHostWindowId)
    : CNativeMessagingHelper(channel_),
      channel_(input, output),
      mainWindow_(mainWindow),
      applyDepPolicy_(applyDepPolicy),
      tabs_(firstHostWindowId) {}

CNMHandler::~CNMHandler() = default;

std::optional<std::string> CNMHandler::StartChannel() { return channel_.Start(this); }

void CNMHandler::StopChannel() { channel_.Stop(); }

void CNMHandler::HandleMessage(const Json::Value& message) {
  // A message whose "type" is missing or not a string is passed over.
  std::optional<std::string> type = MessageType(message);
  if (!type) return;
  // An id that is not a 32-bit integer names no tab.
  int32_t hostWindowId = Int32Member(message, "hostWindowId", 0);
  RunCommand(*this, COMMANDS, *type, message);
  if (hostWindowId == 0) return;
  if (CTab* tab = tabs_.Find(hostWindowId)) tab->HandleTabMessage(message);
}

void CNMHandler::OnCreate(const Json::Value& message) {
  std::optional<int32_t> id = tabs_.TakeId();
  if (!id) {
    SendType("E_FAILED");
    return;
  }
  if (HasMember(message, "anchorColor")) SetAnchorColor(message["anchorColor"]);
  if (FAILED(tabs_.Create(this, *id, false, nullptr))) {
    SendType("E_FAILED");
    return;
  }
  Json::Value reply(Json::objectValue);
  reply["type"] = "CREATE_SUCCESS";
  reply["hostWindowId"] = *id;
  SendJson(reply);
}

HRESULT CNMHandler::CreatePopupTab(CTab** outTab, int32_t* outId) {
  if (outTab != nullptr) *outTab = nullptr;
  std::optional<int32_t> id = tabs_.TakeId();
  if (!id) return E_FAIL;
  if (outId != nullptr) *outId = *id;
  return tabs_.Create(this, *id, true, outTab);
}

// Runs on the window thread: the reader's notice comes as a posted message
// behind every frame it read, and a failed write happens there. So the loop
// is ended the way WM_QUIT's documentation asks, not by posting it; the
// thread's own quit flag cannot be refused by a full queue either.
void CNMHandler::OnChannelClosed() {
  ::PostQuitMessage(0);
}

Json::Value CNMHandler::GetOption(const char* name, const Json::Value& defaultValue) const {
  return options_.Get(name, defaultValue);
}

bool CNMHandler::ChromePopupsEnabled() const { return OptionIsOn(GetOption("enable-chrome-popups", false)); }

void CNMHandler::StoreOptions(const Json::Value& value) {
  DepSwitches switches = options_.Store(value);
  urlRules_ = UrlRulesOf(options_);
  // Reported only with the Debug switch, once for these rules.
  urlRules_.ReportUndecidedTo([this](const std::string& report) { ReportFailure(report); });
  for (const std::string& report : UnusedPatternReports(urlRules_.Unused())) {
    Json::Value message(Json::objectValue);
    message["type"] = "DEBUG_LOG";
    message["text"] = report;
    SendJson(message);
  }
  if (applyDepPolicy_ != nullptr) applyDepPolicy_(switches.enableDep, switches.enableAtlDep);
}

void CNMHandler::SetAnchorColor(const Json::Value& value) { anchorColor_ = AnchorColorFromJson(value, anchorColor_); }

void CNMHandler::OnCheckVersion(const Json::Value& message) {
  std::optional<std::string> hostVersion = StringMember(message, "hostVersion");
  if (!hostVersion) return;  // nothing to compare: passed over like a message without type
  SendType(CompareVersions(hostVersion->c_str(), HOST_VERSION) > 0 ? "UPGRADE_HOST" : "OK");
}

void CNMHandler::OnPing(const Json::Value&) { SendType("PONG"); }

void CNMHandler::OnUpgrade(const Json::Value& message) {
  std::optional<UpgradeRequest> request = ReadUpgradeRequest(message);
  if (!request) {
    ReportFailure(UpgradeFailureText("reading the request", DescribeSystemError(static_cast<DWORD>(E_INVALIDARG))));
    SendType("E_UPGRADE_FAILED");
    return;
  }
  SelfUpdater updater;
  int32_t result = updater.Install(request->fileContent, request->manifestContent, request->version);
  if (result < 0) ReportFailure(UpgradeFailureText(updater.FailedStep(), DescribeSystemError(static_cast<DWORD>(result))));
  SendType(result >= 0 ? "OK" : "E_UPGRADE_FAILED");
}

void CNMHandler::OnInitRegistry(const Json::Value&) { WriteFeatureControls(); }

void CNMHandler::OnOptions(const Json::Value& message) {
  if (HasMember(message, "options")) {
    StoreOptions(message["options"]);
  } else {
    StoreOptions(Json::Value());
  }
}

void CNMHandler::OnSetCompatMode(const Json::Value& message) {
  std::optional<int32_t> mode = RequestedCompatMode(message);
  if (mode) SetEmulationMode(*mode);
}

void CNMHandler::OnShowIeOptions(const Json::Value&) {}

void CNMHandler::OnGetEnterpriseSettings(const Json::Value&) {
  Json::Value reply(Json::objectValue);
  reply["type"] = "ENTERPRISE_SETTINGS";
  reply["settings"] = ReadEnterpriseSettings();
  SendJson(reply);
}

void CNMHandler::OnCanAttach(const Json::Value&) { SendType(CanAttach() ? "OK" : "E_FAILED"); }
