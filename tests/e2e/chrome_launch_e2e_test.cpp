// Hosts started as Chrome starts them on Windows, through the launcher
// (cmd.exe, named pipes, Chrome's two arguments), which every other case
// uses; and the one case that lets Wine start the real host directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "wine_host.h"

namespace {

using namespace std::chrono_literals;

std::string LaunchProbePath() { return WindowsBuildDir() + "/launch_probe.exe"; }

// What GetVersionExW reports to the programs of this run.
std::string ExpectedVersion() { return WindowsVersionSeen(); }

// The host reads with the polling loop on Windows 5.x and older.
bool PollingRun() { return ExpectedVersion().compare(0, 2, "5.") == 0; }

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

TEST(ChromeLaunchTest, TheHostRunsUnderCmdWithChromesArgumentsOnNamedPipes) {
  auto probe = StartHostExe(SharedPrefix("e2e"), LaunchProbePath());
  Json::Value report;
  ASSERT_TRUE(ReadMessage(*probe, report, 60s));
  EXPECT_EQ(Compact(report["arguments"]), std::string("[\"") + TEST_ORIGIN + "\",\"--parent-window=0\"]");
  EXPECT_EQ(Lower(report["parent"].asString()), "cmd.exe");
  EXPECT_EQ(report["input"].asString(), "named pipe client");
  EXPECT_EQ(report["output"].asString(), "named pipe client");
  EXPECT_TRUE(report["peek"].asBool()) << "PeekNamedPipe fails on the host's input";
  EXPECT_EQ(report["version"].asString(), ExpectedVersion());
  probe->CloseInput();
  EXPECT_EQ(probe->Wait(60s), std::optional<int>(0));
}

TEST(ChromeLaunchTest, TheLauncherEndsWithTheHostsExitCode) {
  for (int code : {0, 7}) {
    auto probe = StartHostExe(SharedPrefix("e2e"), LaunchProbePath());
    Json::Value report;
    ASSERT_TRUE(ReadMessage(*probe, report, 60s));
    ASSERT_TRUE(probe->Send(std::to_string(code)));
    probe->CloseInput();
    std::string body;
    EXPECT_EQ(probe->ReadFrame(body, 60s), HostProcess::ReadStatus::Closed) << body;
    EXPECT_EQ(probe->Wait(60s), std::optional<int>(code));
  }
}

TEST(ChromeLaunchTest, AHostThatCannotBeStartedEndsTheLauncherWithAFailure) {
  auto missing = StartHostExe(SharedPrefix("e2e"), WindowsBuildDir() + "/no-such-host.exe");
  std::string body;
  EXPECT_EQ(missing->ReadFrame(body, 60s), HostProcess::ReadStatus::Closed) << body;
  std::optional<int> code = missing->Wait(60s);
  ASSERT_TRUE(code.has_value());
  EXPECT_NE(*code, 0);
}

// On Linux pipes the polling read loop that Windows 5.x chooses cannot peek
// (PeekNamedPipe fails on a pipe that is not Windows' own), so there the host
// ends right after "READY" with nothing closed; on later versions it answers
// as usual. Either way this shows which loop the running exe chose.
TEST(ChromeLaunchTest, StartedDirectlyOnLinuxPipes) {
#ifdef _WIN32
  GTEST_SKIP() << "Wine-only: a program started by Wine from Linux gets Linux pipes; on Windows every pipe is "
                  "Windows' own";
#endif
  auto host = StartHost(SharedPrefix("e2e"), {}, HostStart::Direct);
  ExpectReady(*host);
  if (PollingRun()) {
    std::string body;
    EXPECT_EQ(host->ReadFrame(body, 30s), HostProcess::ReadStatus::Closed) << body;
  } else {
    ASSERT_TRUE(host->Send(R"({"type":"PING","_callId":"direct"})"));
    Json::Value pong;
    ASSERT_TRUE(ReadMessage(*host, pong));
    EXPECT_EQ(Compact(pong), R"({"_responseId":"direct","type":"PONG"})");
    host->CloseInput();
  }
  EXPECT_EQ(host->Wait(30s), std::optional<int>(0));
}

}  // namespace
