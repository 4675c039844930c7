#pragma once
#include <json/json.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host_process.h"

// Starting the real host for end-to-end tests. On Linux (posix/) each prefix
// is a Wine prefix in build/wine/NAME (build/wine/win32-NAME for the 32-bit
// build), created on first use; DISPLAY must be set (the test script starts
// an Xvfb when there is none). VANTOLO_WINDOWS_VERSION=winxp (or winxp64, or
// any version name Wine knows) runs everything in prefixes NAME-VERSION whose
// programs see that Windows version. On Windows (windows/) a prefix is the
// machine itself with a scratch folder of that name: the programs run
// directly, and the registry and folders they touch are the user's own (the
// test kit's run-tests.cmd saves and restores them).
class WinePrefix {
 public:
  explicit WinePrefix(const std::string& name);
  // Linux: the prefix; Windows: the scratch folder. Logs go here.
  const std::string& Path() const { return path_; }
  std::map<std::string, std::string> Environment() const;

  // Runs a Windows command line in the prefix (for example "reg add ...";
  // quote arguments with CommandArgument) and returns its exit code.
  int Run(const std::string& commandLine) const;
  // The exit code and standard output of a Windows command.
  int Capture(const std::string& commandLine, std::string& output) const;
  // Where this test program reaches a Windows path of the prefix.
  std::string LocalPath(const std::string& windowsPath) const;

 private:
  std::string path_;
};

// Linux: VANTOLO_WIN32=1 in the environment selects the 32-bit build
// (build/win32, its exe and tools) run by the i386 Wine; otherwise
// build/win64 and wine64. Windows: the width of this program.
bool Win32Build();
// Linux: build/win64 or build/win32; Windows: this program's folder.
std::string WindowsBuildDir();
// Linux: that folder's exe; Windows: the exe named by --host=PATH, else the
// one beside this program.
std::string HostExePath();
// The shipped exe of a build tree ("win32", "win64"); "" when this run has
// none of that width (a test kit carries its own width only).
std::string ShippedExePath(const std::string& tree);
// A data file of the tests (Linux: tests/e2e/NAME; Windows: beside the program).
std::string TestDataPath(const std::string& name);
// The command that runs the Windows program `exe`: through Wine on Linux.
std::vector<std::string> WindowsProgramCommand(const std::string& exe);
// Quotes one argument of a command line for WinePrefix::Run and Capture.
std::string CommandArgument(const std::string& text);
#ifndef _WIN32
std::string SourceDir();
std::string WineBinary();
#endif
// The Windows version that this run's prefixes report, as Wine names it; ""
// for Wine's default (and on Windows).
std::string WindowsVersionSetting();
// The version ("6.1") that GetVersionExW reports to the programs of this run.
std::string WindowsVersionSeen();

// The prefix of that name, made once per test program.
WinePrefix& SharedPrefix(const std::string& name);

// How a host is started: as Chrome starts it on Windows (through the
// launcher: cmd.exe, named pipes as its standard handles, Chrome's two
// arguments), or directly by Wine with Linux pipes as its standard handles.
enum class HostStart { LikeChrome, Direct };

// The origin the tests connect from: one that the host's manifest allows.
inline constexpr char TEST_ORIGIN[] = "chrome-extension://ibibdgpfkbibickjongfaghnnhdncnoj/";

// Starts the Windows program `exe` (a Unix path, or a Windows path inside the
// prefix) as a native-messaging host in `prefix`.
std::unique_ptr<HostProcess> StartHostExe(const WinePrefix& prefix, const std::string& exe,
                                          HostStart how = HostStart::LikeChrome,
                                          const std::map<std::string, std::string>& extraEnv = {});
// The same for the host under test.
std::unique_ptr<HostProcess> StartHost(const WinePrefix& prefix,
                                       const std::map<std::string, std::string>& extraEnv = {},
                                       HostStart how = HostStart::LikeChrome);

// Reads the next frame as JSON; fails the current test on a time-out.
bool ReadMessage(HostProcess& host, Json::Value& message,
                 std::chrono::milliseconds timeout = std::chrono::seconds(20));
// Reads the first frame and checks that it is READY.
void ExpectReady(HostProcess& host);
// Sends a PING with `callId` and returns the frames that came before its PONG
// (the PONG itself not included); nothing when no PONG comes.
std::optional<std::vector<Json::Value>> MessagesBeforePong(HostProcess& host, const std::string& callId);
std::string Compact(const Json::Value& value);
Json::Value ParseJson(const std::string& text);
