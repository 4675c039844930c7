// The commands that configure the host and the browser control: feature-control
// and emulation-mode values, seen in the registry of the host's prefix
// afterwards, and the DEP switches of "OPTIONS". None of them replies.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <sstream>

#include "wine_host.h"

namespace {

using namespace std::chrono_literals;

const std::string ROOT = "HKCU\\SOFTWARE\\Microsoft\\Internet Explorer\\Main\\FeatureControl";
const std::string EMULATION_KEY = ROOT + "\\FEATURE_BROWSER_EMULATION";
const std::string HOST_VALUE = "vantolohelper.exe";
// "reg add KEY" without a value name gives the key an empty default value.
const std::pair<const std::string, std::string> DEFAULT_OF_REG_ADD = {"(Default)", "REG_SZ    "};

const char* const EXPECTED_FEATURES[] = {
    "FEATURE_BEHAVIORS",
    "FEATURE_DISABLE_MK_PROTOCOL",
    "FEATURE_DISABLE_SQM_UPLOAD_FOR_APP",
    "FEATURE_INTERNET_SHELL_FOLDERS",
    "FEATURE_LEGACY_DLCONTROL_BEHAVIORS",
    "FEATURE_LOCALMACHINE_LOCKDOWN",
    "FEATURE_MIME_HANDLING",
    "FEATURE_MIME_SNIFFING",
    "FEATURE_OBJECT_CACHING",
    "FEATURE_PROTOCOL_LOCKDOWN",
    "FEATURE_RESTRICT_ACTIVEXINSTALL",
    "FEATURE_SAFE_BINDTOOBJECT",
    "FEATURE_SECURITYBAND",
    "FEATURE_WEBOC_POPUPMANAGEMENT",
    "FEATURE_WEBOC_DOCUMENT_ZOOM",
    "FEATURE_WINDOW_RESTRICTIONS",
    "FEATURE_XSSFILTER",
    "FEATURE_ZONE_ELEVATION",
};

// Sub-key (relative to the queried key, "" for itself) -> value name -> "TYPE data".
using RegistryDump = std::map<std::string, std::map<std::string, std::string>>;

std::string Quoted(const std::string& text) { return CommandArgument(text); }

class ConfigCommandsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { prefix_ = new WinePrefix("e2e-config"); }
  static void TearDownTestSuite() {
    delete prefix_;
    prefix_ = nullptr;
  }
  void SetUp() override {
    prefix_->Run("reg delete " + Quoted(ROOT) + " /f");
    host_ = StartHost(*prefix_);
    ExpectReady(*host_);
  }
  void TearDown() override {
    host_->CloseInput();
    std::optional<int> code = host_->Wait(30s);
    ASSERT_TRUE(code.has_value()) << "the host did not exit";
    EXPECT_EQ(*code, 0);
  }

  // Sends `body`, then a PING: the very next frame must be its PONG, so the
  // command wrote nothing and has been carried out.
  void SendWithoutReply(const std::string& body) {
    ASSERT_TRUE(host_->Send(body));
    std::string callId = "after-" + std::to_string(++sent_);
    ASSERT_TRUE(host_->Send(R"({"type":"PING","_callId":")" + callId + "\"}"));
    Json::Value reply;
    ASSERT_TRUE(ReadMessage(*host_, reply));
    EXPECT_EQ(Compact(reply), R"({"_responseId":")" + callId + R"(","type":"PONG"})") << "after " << body;
  }

  static void Reg(const std::string& arguments) {
    ASSERT_EQ(prefix_->Run("reg " + arguments), 0) << "reg " << arguments;
  }

  // Every value under `key` and its sub-keys; nullopt when the key is missing.
  static std::optional<RegistryDump> Dump(const std::string& key) {
    std::string output;
    if (prefix_->Capture("reg query " + Quoted(key) + " /s", output) != 0) return std::nullopt;
    const std::string fullPrefix = "HKEY_CURRENT_USER" + key.substr(4);
    RegistryDump dump;
    std::string current;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.rfind("HKEY_", 0) == 0) {
        current = line.size() > fullPrefix.size() ? line.substr(fullPrefix.size() + 1) : "";
        dump[current];
      } else if (line.rfind("    ", 0) == 0) {
        std::string rest = line.substr(4);
        size_t nameEnd = rest.find("    ");
        dump[current][rest.substr(0, nameEnd)] = nameEnd == std::string::npos ? "" : rest.substr(nameEnd + 4);
      }
    }
    return dump;
  }

  static std::optional<std::string> HostValue(const std::string& key) {
    std::optional<RegistryDump> dump = Dump(key);
    if (!dump) return std::nullopt;
    auto value = (*dump)[""].find(HOST_VALUE);
    if (value == (*dump)[""].end()) return std::nullopt;
    return value->second;
  }

  static WinePrefix* prefix_;
  std::unique_ptr<HostProcess> host_;
  int sent_ = 0;
};

WinePrefix* ConfigCommandsTest::prefix_ = nullptr;

TEST_F(ConfigCommandsTest, InitRegistrySwitchesOnEveryFeatureAndNothingElse) {
  Reg("add " + Quoted(ROOT) + " /f");
  Reg("add " + Quoted(ROOT) + " /v other.exe /t REG_DWORD /d 9 /f");
  SendWithoutReply(R"({"type":"INITREGISTRY","_callId":1})");

  std::optional<RegistryDump> first = Dump(ROOT);
  ASSERT_TRUE(first);
  RegistryDump expected;
  expected[""] = {DEFAULT_OF_REG_ADD, {"other.exe", "REG_DWORD    0x9"}};
  for (const char* feature : EXPECTED_FEATURES) expected[feature][HOST_VALUE] = "REG_DWORD    0x1";
  EXPECT_EQ(*first, expected);

  // Again: the same values.
  SendWithoutReply(R"({"type":"INITREGISTRY"})");
  EXPECT_EQ(Dump(ROOT), first);

  // Values of other executables stay; a changed value of the host is set again.
  Reg("add " + Quoted(ROOT + "\\FEATURE_MIME_SNIFFING") + " /v other.exe /t REG_DWORD /d 0 /f");
  Reg("add " + Quoted(ROOT + "\\FEATURE_ZONE_ELEVATION") + " /v other.exe /t REG_SZ /d text /f");
  Reg("add " + Quoted(ROOT + "\\FEATURE_XSSFILTER") + " /v " + HOST_VALUE + " /t REG_DWORD /d 0 /f");
  SendWithoutReply(R"({"type":"INITREGISTRY"})");
  expected["FEATURE_MIME_SNIFFING"]["other.exe"] = "REG_DWORD    0x0";
  expected["FEATURE_ZONE_ELEVATION"]["other.exe"] = "REG_SZ    text";
  EXPECT_EQ(Dump(ROOT), expected);
}

TEST_F(ConfigCommandsTest, InitRegistryWithoutTheRootCreatesNothing) {
  Reg("add " + Quoted("HKCU\\SOFTWARE\\Microsoft\\Internet Explorer\\Main") + " /f");
  SendWithoutReply(R"({"type":"INITREGISTRY","_callId":"x"})");
  EXPECT_FALSE(Dump(ROOT).has_value()) << "the feature-control root was created";
}

TEST_F(ConfigCommandsTest, CompatModeStoresTheNumberAsADword) {
  Reg("add " + Quoted(EMULATION_KEY) + " /f");
  struct Case {
    const char* message;
    const char* stored;
  };
  const Case cases[] = {
      {R"({"type":"SET_COMPAT_MODE","newMode":11001,"_callId":3})", "REG_DWORD    0x2af9"},
      {R"({"type":"SET_COMPAT_MODE","newMode":0})", "REG_DWORD    0x0"},
      {R"({"type":"SET_COMPAT_MODE","newMode":8000})", "REG_DWORD    0x1f40"},
      {R"({"type":"SET_COMPAT_MODE"})", "REG_DWORD    0x0"},
      {R"({"type":"SET_COMPAT_MODE","newMode":-1})", "REG_DWORD    0xffffffff"},
      {R"({"type":"SET_COMPAT_MODE","newMode":-2147483648})", "REG_DWORD    0x80000000"},
      {R"({"type":"SET_COMPAT_MODE","newMode":2147483647})", "REG_DWORD    0x7fffffff"},
      // the integer conversion of any number, true, false and null
      {R"({"type":"SET_COMPAT_MODE","newMode":9999.9})", "REG_DWORD    0x270f"},
      {R"({"type":"SET_COMPAT_MODE","newMode":true})", "REG_DWORD    0x1"},
      {R"({"type":"SET_COMPAT_MODE","newMode":null})", "REG_DWORD    0x0"},
  };
  for (const Case& c : cases) {
    SendWithoutReply(c.message);
    EXPECT_EQ(HostValue(EMULATION_KEY), std::optional<std::string>(c.stored)) << c.message;
  }
}

TEST_F(ConfigCommandsTest, CompatModeWithoutAnIntegerValueLeavesTheStoredMode) {
  Reg("add " + Quoted(EMULATION_KEY) + " /f");
  SendWithoutReply(R"({"type":"SET_COMPAT_MODE","newMode":10000})");
  for (const char* member : {R"("11001")", R"({"mode":11001})", "[11001]", "4294967296", "-2147483648.5"}) {
    std::string message = std::string(R"({"type":"SET_COMPAT_MODE","newMode":)") + member + "}";
    SendWithoutReply(message);
    EXPECT_EQ(HostValue(EMULATION_KEY), std::optional<std::string>("REG_DWORD    0x2710")) << message;
  }
}

TEST_F(ConfigCommandsTest, CompatModeWithoutTheEmulationKeyCreatesNothing) {
  Reg("add " + Quoted(ROOT) + " /f");
  SendWithoutReply(R"({"type":"SET_COMPAT_MODE","newMode":11001,"_callId":4})");
  std::optional<RegistryDump> dump = Dump(ROOT);
  ASSERT_TRUE(dump);
  EXPECT_EQ(*dump, (RegistryDump{{"", {DEFAULT_OF_REG_ADD}}}));
}

TEST_F(ConfigCommandsTest, DepSwitchesInEveryCombinationGetNoReply) {
  // The DEP decision runs against the real platform functions at each of these.
  for (const char* options : {"{}", R"({"enable-dep":false})", R"({"enable-atl-dep":false})",
                              R"({"enable-dep":false,"enable-atl-dep":false})", R"({"enable-dep":true,"enable-atl-dep":true})"}) {
    SendWithoutReply(std::string(R"({"type":"OPTIONS","_callId":9,"options":)") + options + "}");
  }
  SendWithoutReply(R"({"type":"OPTIONS"})");
}

}  // namespace
