// The test environment on Linux: each prefix is a Wine prefix under
// build/wine, every Windows program runs through Wine.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "wine_host.h"

namespace {

std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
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


std::string WinePrefix::LocalPath(const std::string& windowsPath) const {
  std::string output;
  Capture("winepath -u " + CommandArgument(windowsPath), output);
  return Trimmed(output);
}

std::string CommandArgument(const std::string& text) { return ShellQuote(text); }

std::vector<std::string> WindowsProgramCommand(const std::string& exe) { return {WineBinary(), exe}; }

std::string TestDataPath(const std::string& name) { return SourceDir() + "/tests/e2e/" + name; }

std::string ShippedExePath(const std::string& tree) { return SourceDir() + "/build/" + tree + "/vantolohelper.exe"; }

std::string WindowsVersionSeen() {
  const std::string setting = WindowsVersionSetting();
  if (setting.empty()) return "6.1";
  if (setting == "winxp") return "5.1";
  if (setting == "winxp64") return "5.2";
  return "(no expectation for " + setting + ")";
}
