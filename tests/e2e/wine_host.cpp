#include "wine_host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "chrome_launch.h"
#include "json_text.h"

std::string WindowsVersionSetting() {
  const char* version = std::getenv("VANTOLO_WINDOWS_VERSION");
  return version != nullptr ? version : "";
}

std::string ChromeLauncherPath() { return WindowsBuildDir() + "/chrome_launcher.exe"; }

std::unique_ptr<HostProcess> StartHostExe(const WinePrefix& prefix, const std::string& exe, HostStart how,
                                          const std::map<std::string, std::string>& extraEnv) {
  std::map<std::string, std::string> env = prefix.Environment();
  for (const auto& [name, value] : extraEnv) env[name] = value;
  std::vector<std::string> command =
      how == HostStart::Direct
          ? WindowsProgramCommand(exe)
          : ChromeLaunchCommand(WindowsProgramCommand(ChromeLauncherPath()), WineWindowsPath(exe), TEST_ORIGIN);
  // Wine's helper processes inherit standard error and outlive the host; a
  // file keeps them off the test's own output.
  return std::make_unique<HostProcess>(command, env, prefix.Path() + "/host-stderr.log");
}

std::unique_ptr<HostProcess> StartHost(const WinePrefix& prefix, const std::map<std::string, std::string>& extraEnv,
                                       HostStart how) {
  return StartHostExe(prefix, HostExePath(), how, extraEnv);
}

Json::Value ParseJson(const std::string& text) {
  Json::Value value;
  Json::CharReaderBuilder builder;
  builder["failIfExtra"] = true;
  std::string errors;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors))
    throw std::runtime_error("not JSON: " + errors + " in " + text.substr(0, 200));
  return value;
}

std::string Compact(const Json::Value& value) { return CompactJson(value); }

bool ReadMessage(HostProcess& host, Json::Value& message, std::chrono::milliseconds timeout) {
  std::string body;
  HostProcess::ReadStatus status = host.ReadFrame(body, timeout);
  if (status != HostProcess::ReadStatus::Frame) {
    ADD_FAILURE() << (status == HostProcess::ReadStatus::Closed ? "the host closed its output"
                                                                : "no frame within the time-out");
    return false;
  }
  try {
    message = ParseJson(body);
  } catch (const std::exception& error) {
    ADD_FAILURE() << error.what();
    return false;
  }
  return true;
}

std::optional<std::vector<Json::Value>> MessagesBeforePong(HostProcess& host, const std::string& callId) {
  if (!host.Send(R"({"type":"PING","_callId":")" + callId + "\"}")) return std::nullopt;
  std::vector<Json::Value> before;
  Json::Value message;
  while (ReadMessage(host, message)) {
    // Read without adding members, so what is kept is what arrived.
    const Json::Value& received = message;
    if (received["type"] == "PONG" && received["_responseId"] == callId) return before;
    before.push_back(message);
  }
  return std::nullopt;
}

WinePrefix& SharedPrefix(const std::string& name) {
  static std::map<std::string, std::unique_ptr<WinePrefix>> prefixes;
  std::unique_ptr<WinePrefix>& prefix = prefixes[name];
  if (!prefix) prefix = std::make_unique<WinePrefix>(name);
  return *prefix;
}

namespace {

// What a host that ended before "READY" left behind: its exit code and the
// end of its standard error, so that a failure far away can be read.
std::string WhyNoReady(HostProcess& host) {
  std::string why;
  std::optional<int> code = host.Wait(std::chrono::seconds(10));
  why += code ? "exit code " + std::to_string(*code) : std::string("still running");
  std::ifstream log(host.StderrPath(), std::ios::binary);
  if (!log) return why;
  std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  const size_t kept = 3000;
  if (text.size() > kept) text = text.substr(text.size() - kept);
  return why + "; the end of " + host.StderrPath() + ":\n" + text;
}

}  // namespace

void ExpectReady(HostProcess& host) {
  Json::Value ready;
  bool received = ReadMessage(host, ready, std::chrono::seconds(30));
  ASSERT_TRUE(received) << WhyNoReady(host);
  ASSERT_EQ(Compact(ready), R"({"type":"READY"})");
}
