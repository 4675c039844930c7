// A DLL named like a system DLL that the host uses, saved where a first run
// usually starts from (a downloads folder) and in the current folder: the
// host must never load it. Wine is told to prefer native DLLs of those names,
// as Windows takes any DLL file it finds first in the search order.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "fake_chrome.h"

namespace {

#ifdef _WIN32
// The planting is Wine's: it is told to prefer the planted DLLs, and the
// programs start from a Linux shell in the work folder.
TEST(PlantedDllTest, TheHostNeverLoadsADllPlantedBesideItOrInTheCurrentFolder) {
  GTEST_SKIP() << "Wine-only: the DLLs are planted through WINEDLLOVERRIDES and started from a Linux shell";
}
#else
namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char* const PLANTED_NAMES[] = {"dwmapi.dll", "dbghelp.dll"};

std::string Trim(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

class PlantedDllTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::path driveC = fs::path(prefix_.Path()) / "drive_c";
    downloads_ = driveC / "downloads";
    workFolder_ = driveC / "workfolder";
    for (const fs::path& folder : {downloads_, workFolder_}) {
      fs::remove_all(folder);
      fs::create_directories(folder);
      for (const char* name : PLANTED_NAMES)
        fs::copy_file(WindowsBuildDir() + "/planted_dll.dll", folder / name);
    }
    fs::copy_file(HostExePath(), downloads_ / "vantolohelper.exe");
    fs::copy_file(WindowsBuildDir() + "/crash_probe.exe", downloads_ / "crash_probe.exe");
    // Wine's debugger would otherwise hold the crashed probe in a dialog.
    prefix_.Run("reg add 'HKCU\\Software\\Wine\\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f");
  }

  // Starts a program of the downloads folder with the work folder current.
  std::unique_ptr<HostProcess> StartFromDownloads(const std::string& program, const std::string& argument = "") {
    std::map<std::string, std::string> environment = prefix_.Environment();
    environment["WINEDLLOVERRIDES"] = "dwmapi,dbghelp=n,b";
    std::vector<std::string> argv{"/bin/sh", "-c", "cd \"$1\" && shift && exec \"$@\"", "sh",
                                  workFolder_.string(), WineBinary(), "C:\\downloads\\" + program};
    if (!argument.empty()) argv.push_back(argument);
    return std::make_unique<HostProcess>(argv, environment, prefix_.Path() + "/planted-stderr.log");
  }

  std::vector<std::string> Markers() const {
    std::vector<std::string> found;
    for (const fs::path& folder : {downloads_, workFolder_})
      for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".loaded") found.push_back(entry.path().string());
    return found;
  }

  std::string Reply(HostProcess& host, const std::string& body) {
    EXPECT_TRUE(host.Send(body));
    Json::Value reply;
    return ReadMessage(host, reply, 60s) ? Compact(reply) : std::string();
  }

  fs::path CrashDumpPath() const {
    std::string localAppData;
    prefix_.Capture("cmd /c echo %LOCALAPPDATA%", localAppData);
    std::string unixPath;
    prefix_.Capture("winepath -u '" + Trim(localAppData) + "\\Vantolo\\lastcrash.dmp'", unixPath);
    return Trim(unixPath);
  }

  WinePrefix& prefix_ = SharedPrefix("e2e-planted");
  fs::path downloads_;
  fs::path workFolder_;
};

TEST_F(PlantedDllTest, TheHostNeverLoadsADllPlantedBesideItOrInTheCurrentFolder) {
  std::unique_ptr<HostProcess> host = StartFromDownloads("vantolohelper.exe");
  ExpectReady(*host);

  // Docking measures the window frame, which asks the desktop window manager.
  FakeChrome chrome(prefix_, {"--window", "Planted - Google Chrome", "--content"});
  ASSERT_TRUE(chrome.Ready());
  EXPECT_EQ(Reply(*host, R"({"type":"CREATE","_callId":1})"), R"({"_responseId":1,"hostWindowId":1,"type":"CREATE_SUCCESS"})");
  EXPECT_EQ(Reply(*host, R"({"type":"ATTACH","hostWindowId":1,"tabTitle":"Planted","innerWidth":600,"innerHeight":400,"_callId":2})"),
            R"({"_responseId":2,"hostWindowId":1,"type":"ATTACH_SUCCESS"})");
  EXPECT_EQ(chrome.Report().size(), 1u);
  // A placement tick later the window sits on its target (no anchor painted).
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(Reply(*host, R"({"type":"PING","_callId":3})"), R"({"_responseId":3,"type":"PONG"})");
  host->CloseInput();
  EXPECT_EQ(host->Wait(30s), 0);

  // The crash guard writes its dump through the DLL it loaded at start-up;
  // the first run of the host above made the install folder for it.
  fs::path dump = CrashDumpPath();
  fs::remove(dump);
  std::unique_ptr<HostProcess> probe = StartFromDownloads("crash_probe.exe", "main");
  EXPECT_TRUE(probe->Wait(60s).has_value());
  std::ifstream in(dump, std::ios::binary);
  std::string header(4, '\0');
  in.read(header.data(), 4);
  EXPECT_EQ(header, "MDMP") << dump;

  EXPECT_EQ(Markers(), std::vector<std::string>());
}

#endif

}  // namespace
