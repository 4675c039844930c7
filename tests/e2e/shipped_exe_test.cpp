// The built executables as the Windows loader sees them: the header that the
// DEP options rely on, and imports that Windows XP SP3 has, so that the exe
// starts there at all.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "tests/e2e/pe_image.h"
#include "wine_host.h"

namespace {

// Dynamic base and terminal-server aware; neither NX compatible (which would
// make DEP permanent) nor high-entropy addresses.
constexpr uint16_t SHIPPED_DLL_CHARACTERISTICS = 0x8040;

using FunctionKey = std::pair<std::string, std::string>;

struct AllowList {
  std::set<FunctionKey> both;     // lines without a marker
  std::set<FunctionKey> only64;   // lines marked "64": XP x64 exports them
};

// One line per DLL and function; "#" starts a comment.
AllowList ReadAllowList(const std::string& path) {
  std::ifstream file(path);
  if (!file) throw std::runtime_error(path + " is missing");
  AllowList list;
  std::string line;
  while (std::getline(file, line)) {
    line = line.substr(0, line.find('#'));
    std::istringstream fields(line);
    std::string dll, function, marker;
    if (!(fields >> dll >> function)) continue;
    fields >> marker;
    (marker == "64" ? list.only64 : list.both).insert({dll, function});
  }
  return list;
}

struct ShippedExe {
  const char* tree;
  uint16_t machine;
  bool is64;
  // The newest subsystem version that XP SP3 (5.1) or XP x64 (5.2) accepts.
  uint16_t newestSubsystem;
};

void PrintTo(const ShippedExe& exe, std::ostream* out) { *out << "build/" << exe.tree; }

const ShippedExe SHIPPED[] = {
    {"win32", 0x14C, false, 0x0501},
    {"win64", 0x8664, true, 0x0502},
};

// The version that the host this layer runs reports: "CHECK_VERSION" answers
// "OK" for it and "UPGRADE_HOST" for the next one. Asked once.
std::string ReportedVersion() {
  static const std::string reported = [] {
    std::string error;
    std::optional<PeImage> image = ReadPeImage(HostExePath(), error);
    if (!image || !image->version) return std::string("(no version resource in the running exe)");
    std::string candidate = image->version->fileVersion;
    size_t lastDot = candidate.rfind('.');
    std::string next = candidate.substr(0, lastDot + 1) + std::to_string(std::stoi(candidate.substr(lastDot + 1)) + 1);
    WinePrefix prefix("e2e");
    auto host = StartHost(prefix);
    ExpectReady(*host);
    auto answer = [&](const std::string& version) {
      host->Send(R"({"type":"CHECK_VERSION","hostVersion":")" + version + R"("})");
      Json::Value reply;
      return ReadMessage(*host, reply) ? reply["type"].asString() : std::string("(no answer)");
    };
    std::string same = answer(candidate), later = answer(next);
    host->CloseInput();
    host->Wait(std::chrono::seconds(30));
    if (same == "OK" && later == "UPGRADE_HOST") return candidate;
    return "(the host answers " + same + " for " + candidate + " and " + later + " for " + next + ")";
  }();
  return reported;
}

class ShippedExeTest : public ::testing::TestWithParam<ShippedExe> {
 protected:
  void SetUp() override {
    std::string error;
    path_ = ShippedExePath(GetParam().tree);
    if (path_.empty()) GTEST_SKIP() << "a test kit carries the exe of its own width only";
    std::optional<PeImage> image = ReadPeImage(path_, error);
    ASSERT_TRUE(image) << error;
    image_ = *image;
    ASSERT_EQ(image_.machine, GetParam().machine) << path_;
    ASSERT_EQ(image_.is64, GetParam().is64) << path_;
  }
  std::string path_;
  PeImage image_;
};

TEST_P(ShippedExeTest, HeaderLeavesDepToTheOptions) {
  EXPECT_EQ(image_.dllCharacteristics, SHIPPED_DLL_CHARACTERISTICS)
      << path_ << ": DllCharacteristics 0x" << std::hex << image_.dllCharacteristics;
}

TEST_P(ShippedExeTest, HeaderNamesASystemVersionXpLoads) {
  uint16_t subsystem = image_.majorSubsystemVersion << 8 | image_.minorSubsystemVersion;
  uint16_t system = image_.majorOperatingSystemVersion << 8 | image_.minorOperatingSystemVersion;
  EXPECT_LE(subsystem, GetParam().newestSubsystem) << path_ << ": subsystem " << image_.majorSubsystemVersion << "."
                                                   << image_.minorSubsystemVersion;
  EXPECT_LE(system, GetParam().newestSubsystem) << path_ << ": operating system " << image_.majorOperatingSystemVersion
                                                << "." << image_.minorOperatingSystemVersion;
}

// A new import fails here until it has been checked against what XP exports
// and added to the list.
TEST_P(ShippedExeTest, ImportsOnlyFunctionsXpExports) {
  AllowList allowed = ReadAllowList(TestDataPath("shipped_imports.txt"));
  std::set<std::string> systemDlls;
  for (const auto& [dll, function] : allowed.both) systemDlls.insert(dll);
  std::string unknownDlls, unlisted;
  for (const ImportedFunction& import : image_.imports) {
    FunctionKey key{import.dll, import.function};
    bool listed = allowed.both.count(key) > 0 || (GetParam().is64 && allowed.only64.count(key) > 0);
    if (systemDlls.count(import.dll) == 0) unknownDlls += " " + import.dll + "!" + import.function;
    else if (!listed) unlisted += "\n  " + import.dll + " " + import.function;
  }
  EXPECT_TRUE(unknownDlls.empty()) << path_ << " imports from DLLs that are not listed system DLLs:" << unknownDlls;
  EXPECT_TRUE(unlisted.empty()) << path_ << " imports functions not on tests/e2e/shipped_imports.txt:" << unlisted;
  // A reader that found nothing would pass the two checks above.
  std::set<FunctionKey> found;
  for (const ImportedFunction& import : image_.imports) found.insert({import.dll, import.function});
  EXPECT_TRUE(found.count({"kernel32.dll", "ReadFile"}) && found.count({"user32.dll", "CreateWindowExW"}))
      << path_ << ": the channel's and the windows' imports were not found";
}

// Windows shows the file's version and origin from its version resource: the
// same version in every place, and the one the running host reports.
TEST_P(ShippedExeTest, VersionResourceNamesTheHostsVersion) {
  ASSERT_TRUE(image_.version) << path_ << " has no version resource";
  const VersionResource& version = *image_.version;
  EXPECT_EQ(version.productVersion, version.fileVersion);
  for (const char* key : {"FileVersion", "ProductVersion"}) {
    EXPECT_EQ(version.strings.count(key) ? version.strings.at(key) : "(none)", version.fileVersion) << key;
  }
  for (const char* key : {"ProductName", "FileDescription", "CompanyName", "LegalCopyright"}) {
    EXPECT_FALSE(version.strings.count(key) == 0 || version.strings.at(key).empty()) << key << " is missing";
  }
  EXPECT_EQ(version.fileVersion, ReportedVersion()) << path_;
}

INSTANTIATE_TEST_SUITE_P(BothArchitectures, ShippedExeTest, ::testing::ValuesIn(SHIPPED),
                         [](const ::testing::TestParamInfo<ShippedExe>& info) { return std::string(info.param.tree); });

}  // namespace
