#pragma once
#include <json/json.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host_process.h"

// Starting the real host under Wine for end-to-end tests. Each prefix lives
// in build/wine/NAME (build/wine/win32-NAME for the 32-bit build) and is
// created on first use; DISPLAY must be set (the test script starts an Xvfb
// when there is none).
class WinePrefix {
 public:
  explicit WinePrefix(const std::string& name);
  const std::string& Path() const { return path_; }
  std::map<std::string, std::string> Environment() const;

  // Runs a Windows command line in the prefix (for example "reg add ...")
  // and returns its exit code.
  int Run(const std::string& commandLine) const;
  // The exit code and standard output of a Windows command.
  int Capture(const std::string& commandLine, std::string& output) const;

 private:
  std::string path_;
};

std::string SourceDir();
// VANTOLO_WIN32=1 in the environment selects the 32-bit build (build/win32,
// its exe and tools) run by the i386 Wine; otherwise build/win64 and wine64.
bool Win32Build();
std::string WindowsBuildDir();
std::string HostExePath();
std::string WineBinary();

// The prefix of that name, made once per test program.
WinePrefix& SharedPrefix(const std::string& name);

std::unique_ptr<HostProcess> StartHost(const WinePrefix& prefix,
                                       const std::map<std::string, std::string>& extraEnv = {});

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
