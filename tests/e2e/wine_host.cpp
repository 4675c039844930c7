#include "wine_host.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "chrome_launch.h"
#include "json_text.h"

namespace {

std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

std::string SourceDir() { return VANTOLO_SOURCE_DIR; }

bool Win32Build() {
  const char* choice = std::getenv("VANTOLO_WIN32");
  return choice != nullptr && std::string(choice) == "1";
}

std::string WindowsBuildDir() { return SourceDir() + (Win32Build() ? "/build/win32" : "/build/win64"); }
std::string HostExePath() { return WindowsBuildDir() + "/vantolohelper.exe"; }

namespace {

std::string Win32RuntimeRoot() { return SourceDir() + "/build/win32-runtime/root"; }

}  // namespace

std::string WineBinary() {
  if (Win32Build()) return Win32RuntimeRoot() + "/usr/lib/wine/wine";
  if (std::system("command -v wine64 >/dev/null 2>&1") == 0) return "wine64";
  return "/usr/lib/wine/wine64";
}

std::string WindowsVersionSetting() {
  const char* version = std::getenv("VANTOLO_WINDOWS_VERSION");
  return version != nullptr ? version : "";
}

namespace {

std::string PrefixName(const std::string& name) {
  std::string version = WindowsVersionSetting();
  return version.empty() ? name : name + "-" + version;
}

// Sets the prefix-wide Windows version once (Wine reads it when a program
// starts); a marker file remembers which.
std::string SetWindowsVersionCommand() {
  std::string version = WindowsVersionSetting();
  if (version.empty()) return "";
  std::string marker = "\"$WINEPREFIX/.vantolo-version\"";
  return " && { [ \"$(cat " + marker + " 2>/dev/null)\" = " + ShellQuote(version) + " ] || { \"$WINE\" reg add " +
         ShellQuote("HKCU\\Software\\Wine") + " /v Version /d " + ShellQuote(version) +
         " /f >/dev/null 2>&1 && echo " + ShellQuote(version) + " >" + marker + "; }; }";
}

}  // namespace

// The same folder as scripts/wine-env's use_prefix gives.
WinePrefix::WinePrefix(const std::string& name)
    : path_(SourceDir() + "/build/wine/" + (Win32Build() ? "win32-" : "") + PrefixName(name)) {
  if (std::getenv("DISPLAY") == nullptr) throw std::runtime_error("DISPLAY is not set: run the tests through scripts/test");
  std::string command = "bash -c " + ShellQuote(". " + SourceDir() + "/scripts/wine-env && use_prefix " +
                                                PrefixName(name) + " && keep_server" + SetWindowsVersionCommand());
  if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot prepare the Wine prefix " + PrefixName(name));
}

std::map<std::string, std::string> WinePrefix::Environment() const {
  std::map<std::string, std::string> environment{{"WINEPREFIX", path_}, {"WINEDEBUG", "-all"}};
  if (Win32Build()) {
    // The i386 Wine runs under qemu-i386 (started by the kernel through
    // binfmt_misc), which finds the i386 libraries under QEMU_LD_PREFIX.
    environment["WINEARCH"] = "win32";
    environment["QEMU_LD_PREFIX"] = Win32RuntimeRoot();
    environment["WINESERVER"] = "/usr/lib/wine/wineserver64";
  }
  return environment;
}

int WinePrefix::Capture(const std::string& commandLine, std::string& output) const {
  std::string command;
  for (const auto& [name, value] : Environment()) command += name + "=" + ShellQuote(value) + " ";
  command += ShellQuote(WineBinary()) + " " + commandLine;
  output.clear();
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  int status = ::pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int WinePrefix::Run(const std::string& commandLine) const {
  std::string ignored;
  return Capture(commandLine + " >/dev/null 2>&1", ignored);
}

std::string ChromeLauncherPath() { return WindowsBuildDir() + "/chrome_launcher.exe"; }

std::unique_ptr<HostProcess> StartHostExe(const WinePrefix& prefix, const std::string& exe, HostStart how,
                                          const std::map<std::string, std::string>& extraEnv) {
  std::map<std::string, std::string> env = prefix.Environment();
  for (const auto& [name, value] : extraEnv) env[name] = value;
  std::vector<std::string> command = how == HostStart::Direct
                                         ? std::vector<std::string>{WineBinary(), exe}
                                         : ChromeLaunchCommand({WineBinary(), ChromeLauncherPath()},
                                                               WineWindowsPath(exe), TEST_ORIGIN);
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

void ExpectReady(HostProcess& host) {
  Json::Value ready;
  ASSERT_TRUE(ReadMessage(host, ready, std::chrono::seconds(30)));
  ASSERT_EQ(Compact(ready), R"({"type":"READY"})");
}
