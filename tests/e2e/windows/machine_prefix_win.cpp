// The test environment on Windows: no Wine, the programs of the kit run
// directly on this machine and find each other beside this program.
#include <windows.h>

#include <filesystem>
#include <stdexcept>

#include "atl/text.h"
#include "tests/e2e/windows/host_option_win.h"
#include "wine_host.h"

namespace {

std::string ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = ::GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    if (length == 0) throw std::runtime_error("GetModuleFileNameW failed");
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  return WideToUtf8(path.substr(0, path.find_last_of(L"\\/")));
}

// Runs `commandLine` with cmd.exe, as Wine runs a command on Linux; its
// standard output is collected. /s: only the outer quotes go, whatever the
// line quotes inside.
int RunWithCmd(const std::string& commandLine, std::string* output) {
  HostProcess command(HostProcess::RawCommandLine{"cmd.exe /d /s /c \"" + commandLine + "\""});
  command.CloseInput();
  std::string line;
  while (command.ReadLine(line, std::chrono::minutes(5)) == HostProcess::ReadStatus::Frame)
    if (output != nullptr) *output += line + "\n";
  std::optional<int> code = command.Wait(std::chrono::minutes(1));
  return code.value_or(-1);
}

}  // namespace

bool Win32Build() { return sizeof(void*) == 4; }

std::string WindowsBuildDir() {
  static const std::string folder = ProgramFolder();
  return folder;
}

std::string HostExePath() {
  const std::string& named = HostOption();
  return named.empty() ? WindowsBuildDir() + "\\vantolohelper.exe" : named;
}

std::string ShippedExePath(const std::string& tree) {
  return tree == (Win32Build() ? "win32" : "win64") ? HostExePath() : std::string();
}

std::string TestDataPath(const std::string& name) { return WindowsBuildDir() + "\\" + name; }

std::vector<std::string> WindowsProgramCommand(const std::string& exe) { return {exe}; }

std::string CommandArgument(const std::string& text) { return "\"" + text + "\""; }

std::string WindowsVersionSeen() {
  // GetVersionExW is what the probe and the host call; this program is built
  // with the same (absent) compatibility manifest, so it sees the same.
  OSVERSIONINFOW version = {};
  version.dwOSVersionInfoSize = sizeof version;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  ::GetVersionExW(&version);
#pragma GCC diagnostic pop
  return std::to_string(version.dwMajorVersion) + "." + std::to_string(version.dwMinorVersion);
}

// A scratch folder of its own under the temporary folder, for the logs of
// the programs it starts.
WinePrefix::WinePrefix(const std::string& name) {
  std::wstring temp(MAX_PATH + 1, L'\0');
  temp.resize(::GetTempPathW(static_cast<DWORD>(temp.size()), &temp[0]));
  std::filesystem::path folder = std::filesystem::path(temp) / L"vantolo-e2e" / Utf8ToWide(name);
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  path_ = WideToUtf8(folder.wstring());
}

std::map<std::string, std::string> WinePrefix::Environment() const { return {}; }

int WinePrefix::Capture(const std::string& commandLine, std::string& output) const {
  output.clear();
  return RunWithCmd(commandLine, &output);
}

int WinePrefix::Run(const std::string& commandLine) const { return RunWithCmd(commandLine, nullptr); }

std::string WinePrefix::LocalPath(const std::string& windowsPath) const { return windowsPath; }
