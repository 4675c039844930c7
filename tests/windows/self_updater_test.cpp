// Installation, the start-up check and old-version cleanup against the real
// registry and file system, each test in a local application data folder of
// its own.
#include "install/self_updater.h"

#include <gtest/gtest.h>
#include <json/json.h>
#include <windows.h>

#include <filesystem>
#include <memory>

#include "atl/handle.h"
#include "atl/reg_key.h"
#include "atl/text.h"
#include "install/file_replace_win.h"
#include "install/manifest.h"
#include "install/replace_temporary.h"
#include "install/startup_installation.h"
#include "install_sandbox.h"

namespace {

namespace fs = std::filesystem;
// A path under HKEY_CURRENT_USER: SetCurrentVersion creates it there, and its CurrentVersion value
// is the version the tests expect start-up to record.
constexpr wchar_t SETTINGS_KEY[] = L"SOFTWARE\\Vantolo";

// Each test's gtest name, widened. The fixture names its sandbox with it, so every test gets its
// own local application data folder and registry state.
std::wstring TestName() {
  return Utf8ToWide(::testing::UnitTest::GetInstance()->current_test_info()->name());
}

// Each test builds a fresh sandbox before its body runs and compares install-folder contents
// through Snapshot. StartupInstallation objects sit in their own braces so their whole lifetime
// ends before anything is checked.
class SelfUpdaterTest : public ::testing::Test {
 protected:
  SelfUpdaterTest() : sandbox_(TestName()) {}

  std::wstring Folder() const { return sandbox_.InstallFolder(); }
  std::wstring Manifest() const { return Folder() + L"\\vantolo_nm_manifest.json"; }
  std::wstring Exe(const std::wstring& version = L"7.7.2.1") const {
    return Folder() + L"\\" + version + L"\\vantolohelper.exe";
  }
  static std::optional<std::wstring> CurrentVersion() { return ReadUserString(SETTINGS_KEY, L"CurrentVersion"); }
  // The registration is the default (unnamed) value of the key, which is why the value name is
  // nullptr.
  static std::optional<std::wstring> Registration() { return ReadUserString(CHROME_REGISTRATION_KEY, nullptr); }

  // Three nullopts install the running build itself. The ASSERT ends only this helper on failure,
  // not the calling test.
  void InstallThisBuild() {
    SelfUpdater updater;
    ASSERT_EQ(updater.Install(std::nullopt, std::nullopt, std::nullopt), 0);
  }
  // Writes the raw registry type, so tests can store REG_EXPAND_SZ or REG_MULTI_SZ data that the
  // version check must judge.
  static void SetCurrentVersion(DWORD type, const std::wstring& text) {
    CRegKey key;
    ASSERT_EQ(key.Create(HKEY_CURRENT_USER, SETTINGS_KEY), ERROR_SUCCESS);
    ASSERT_EQ(::RegSetValueExW(key.Get(), L"CurrentVersion", 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                               static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  }
  // Every file under the install folder with its content.
  std::map<std::wstring, std::string> Snapshot() const {
    std::map<std::wstring, std::string> files;
    // The error_code overloads keep a missing or vanished folder from throwing; the walk just
    // stops early.
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(Folder(), ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
      // Size and hash: a failed comparison must not print whole executables.
      std::string bytes = it->is_directory() ? std::string() : ReadFileBytes(it->path().wstring());
      // Folders appear as "<folder>" so empty ones still count. Entry counts in the tests
      // therefore include folders as well as files.
      files[it->path().wstring()] = it->is_directory() ? std::string("<folder>")
                                                       : std::to_string(bytes.size()) + " bytes, hash " +
                                                             std::to_string(std::hash<std::string>()(bytes));
    }
    return files;
  }

  InstallSandbox sandbox_;
};

// Constructing a SelfUpdater only computes paths. exePath stays empty and nothing exists on disk
// until UseVersionFolder picks a version, and that call creates the folder.
TEST_F(SelfUpdaterTest, PathsComeFromTheLocalAppDataFolderAndNothingIsCreated) {
  SelfUpdater updater;
  EXPECT_EQ(updater.installFolder, sandbox_.LocalAppData() + L"\\Vantolo");
  EXPECT_EQ(updater.manifestPath, Manifest());
  EXPECT_EQ(updater.exePath, L"");
  EXPECT_FALSE(fs::exists(Folder()));
  updater.UseVersionFolder(L"7.8.0.0");
  EXPECT_EQ(updater.exePath, Exe(L"7.8.0.0"));
  EXPECT_TRUE(fs::is_directory(Folder() + L"\\7.8.0.0"));
}

TEST_F(SelfUpdaterTest, FirstStartCopiesRegistersAndRecordsThisBuild) {
  { StartupInstallation startup; }
  EXPECT_TRUE(ReadFileBytes(Exe()) == ReadFileBytes(RunningExecutable())) << "a copy of the running executable";
  // The template byte for byte, with the path escaped and nothing else changed.
  std::wstring escaped = Exe();
  std::string expected = SelfUpdater::LoadManifestTemplate();
  // The expected manifest is built independently: the template with its placeholder swapped for
  // the escaped path.
  size_t placeholder = expected.find("HELPER_PATH");
  ASSERT_NE(placeholder, std::string::npos);
  std::string path = WideToUtf8(EscapedExePath(Exe()));
  // 11 is the length of "HELPER_PATH".
  expected.replace(placeholder, 11, path);
  EXPECT_EQ(ReadFileBytes(Manifest()), expected);
  // Each backslash of the path appears doubled in the file, as JSON string escaping requires.
  EXPECT_NE(path.find("\\\\Vantolo\\\\7.7.2.1\\\\vantolohelper.exe"), std::string::npos) << path;

  Json::Value manifest;
  ASSERT_TRUE(Json::Reader().parse(ReadFileBytes(Manifest()), manifest));
  // Parsing undoes the escaping, so the path read back must equal the plain executable path.
  EXPECT_EQ(manifest["path"].asString(), WideToUtf8(Exe()));
  EXPECT_EQ(manifest["name"].asString(), HOST_NAME);
  EXPECT_EQ(manifest["allowed_origins"].size(), 2u);
  EXPECT_EQ(Registration(), Manifest());
  EXPECT_EQ(CurrentVersion(), L"7.7.2.1");
  EXPECT_TRUE(SelfUpdater().IsInstalled());
  // No temporary files are left beside the results.
  EXPECT_EQ(Snapshot().size(), 3u);
}

// A valid manifest that differs from Install's output makes any rewrite visible in the snapshot
// comparison.
TEST_F(SelfUpdaterTest, InstalledBuildIsLeftAlone) {
  InstallThisBuild();
  // A manifest Chrome accepts that differs from what Install would write
  // (its own layout and origins) shows any rewrite.
  std::string kept = "{\"allowed_origins\": [\"chrome-extension://ipnedhdehhkdlkgilglgkjkncmhoicma/\"],\n"
                     " \"type\": \"stdio\", \"path\": \"" + WideToUtf8(EscapedExePath(Exe())) + "\",\n"
                     " \"description\": \"kept\", \"name\": \"com.vantolo.helper.peruser\"}";
  ASSERT_TRUE(WriteFileBytes(Manifest(), kept));
  // The recorded version matches this build, so the start-up check must find nothing to do.
  SetCurrentVersion(REG_SZ, L"7.7.2.1");
  auto before = Snapshot();
  { StartupInstallation startup; }
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(CurrentVersion(), L"7.7.2.1");
}

// A registered manifest that Chrome would refuse leaves the extension
// without a host until something rewrites it: the start-up check does.
TEST_F(SelfUpdaterTest, RegisteredManifestChromeRefusesIsRepairedAtStartUp) {
  InstallThisBuild();
  const std::string good = ReadFileBytes(Manifest());
  // Replaces the first occurrence only. If the text is absent, the case records a failure and
  // returns the good manifest unchanged.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"cut short", good.substr(0, good.size() / 2)},
      {"another name", replaced(HOST_NAME, "com.vantolo.other")},
      {"another executable", replaced("7.7.2.1", "7.6.0.0")},
      {"no origins", replaced("\"allowed_origins\"", "\"origins\"")},
      {"another type", replaced("\"stdio\"", "\"pipe\"")},
  };
  // Each case starts from the manifest repaired in the previous iteration, which equals good.
  for (const auto& [what, text] : cases) {
    SCOPED_TRACE(what);
    ASSERT_TRUE(WriteFileBytes(Manifest(), text));
    EXPECT_FALSE(SelfUpdater().IsInstalled());
    { StartupInstallation startup; }
    // The repair is byte for byte what Install wrote, not merely something that passes
    // IsInstalled.
    EXPECT_EQ(ReadFileBytes(Manifest()), good);
    EXPECT_TRUE(SelfUpdater().IsInstalled());
  }
}

// After an upgrade the manifest names the newer version's executable: this
// build must not take the registration back while that one is there.
TEST_F(SelfUpdaterTest, ManifestOfTheRecordedNewerVersionCountsWhileItsExecutableIsThere) {
  InstallThisBuild();
  ASSERT_EQ(SelfUpdater().Install(Base64(SampleExecutable("8.0")), std::nullopt, std::string("8.0.0.0")), 0);
  auto before = Snapshot();
  { StartupInstallation startup; }
  // An older build starting up leaves the newer installation's files and registration alone.
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(CurrentVersion(), L"8.0.0.0");
  // Without the newer executable, the manifest names nothing, so this build reinstalls itself and
  // records 7.7.2.1.
  ASSERT_TRUE(fs::remove(Exe(L"8.0.0.0")));
  EXPECT_FALSE(SelfUpdater().IsInstalled());
  { StartupInstallation startup; }
  EXPECT_EQ(CurrentVersion(), L"7.7.2.1");
  EXPECT_TRUE(SelfUpdater().IsInstalled());
}

TEST_F(SelfUpdaterTest, DeletedManifestIsWrittenAgain) {
  InstallThisBuild();
  ASSERT_TRUE(fs::remove(Manifest()));
  EXPECT_FALSE(SelfUpdater().IsInstalled());
  { StartupInstallation startup; }
  EXPECT_TRUE(fs::exists(Manifest()));
  EXPECT_TRUE(SelfUpdater().IsInstalled());
}

// Rows: an older recorded version does not count. A newer one counts while the manifest's
// executable exists, whether stored as REG_SZ or REG_EXPAND_SZ, but REG_MULTI_SZ never does. A
// value of 259 characters (7 + 252 spaces) passes, while 260 fails.
TEST_F(SelfUpdaterTest, RecordedVersionDecidesWhetherThisBuildIsInstalled) {
  const struct {
    DWORD type;
    std::wstring value;
    bool removeExe;
    bool installed;
  } cases[] = {
      {REG_SZ, L"7.7.2.0", false, false},
      {REG_SZ, L"7.8.0.0", false, true},
      {REG_EXPAND_SZ, L"7.8.0.0", false, true},
      {REG_SZ, L"7.8.0.0", true, false},
      {REG_MULTI_SZ, L"7.7.2.1", false, false},
      {REG_SZ, L"7.7.2.1" + std::wstring(252, L' '), false, true},  // 259 characters
      {REG_SZ, L"7.7.2.1" + std::wstring(253, L' '), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << ", length " << c.value.size() << ", exe removed "
                                    << c.removeExe);
    // Reinstalling each time restores the executable that an earlier row removed before this row's
    // value is written.
    InstallThisBuild();
    SetCurrentVersion(c.type, c.value);
    if (c.removeExe) {
      ASSERT_TRUE(fs::remove(Exe()));
    }
    EXPECT_EQ(SelfUpdater().IsInstalled(), c.installed);
    { StartupInstallation startup; }
    // Start-up repairs what the check found missing, recording this build.
    EXPECT_EQ(CurrentVersion(), c.installed ? c.value : L"7.7.2.1");
    EXPECT_TRUE(SelfUpdater().IsInstalled());
    // The executable removed in the removeExe row is written again by start-up.
    EXPECT_TRUE(fs::exists(Exe()));
  }
}

TEST_F(SelfUpdaterTest, RegistrationNamingAFolderIsNotAnInstallation) {
  InstallThisBuild();
  CRegKey chrome;
  ASSERT_EQ(chrome.Create(HKEY_CURRENT_USER, CHROME_REGISTRATION_KEY), ERROR_SUCCESS);
  // A registration naming an existing folder rather than a file, and then a file that does not
  // exist, must both fail the check.
  ASSERT_EQ(chrome.SetString(nullptr, Folder()), ERROR_SUCCESS);
  EXPECT_FALSE(SelfUpdater().IsInstalled());
  ASSERT_EQ(chrome.SetString(nullptr, Folder() + L"\\missing.json"), ERROR_SUCCESS);
  EXPECT_FALSE(SelfUpdater().IsInstalled());
  { StartupInstallation startup; }
  // Start-up points the registration back at the manifest.
  EXPECT_EQ(Registration(), Manifest());
}

TEST_F(SelfUpdaterTest, OnlyOlderFoldersHoldingJustTheExecutableAreRemoved) {
  const struct {
    std::wstring name;
    std::vector<std::wstring> files;
    bool removed;
  } cases[] = {
      {L"7.7.2.0", {L"vantolohelper.exe"}, true},
      {L"07.7.1.99", {L"vantolohelper.exe"}, true},
      {L"1.0.0.0", {L"vantolohelper.exe", L"log.txt"}, false},
      {L"2.0.0.0", {}, false},
      {L"3.0.0.0", {L"VantoloHelper.exe"}, false},
      {L"4.0.0.0", {L"other.exe"}, false},
      {L"7.7.2", {L"vantolohelper.exe"}, false},
      {L"old", {L"vantolohelper.exe"}, false},
      {L"7.7.2.1", {L"vantolohelper.exe"}, false},
      {L"7.8.0.0", {L"vantolohelper.exe"}, false},
      {L"7.9.0.0", {L"vantolohelper.exe"}, false},
  };
  for (const auto& c : cases) {
    fs::create_directories(Folder() + L"\\" + c.name);
    for (const auto& file : c.files) ASSERT_TRUE(WriteFileBytes(Folder() + L"\\" + c.name + L"\\" + file, "MZ"));
  }
  // A regular file with a version-like name is not a version folder and must survive.
  ASSERT_TRUE(WriteFileBytes(Folder() + L"\\5.0.0.0", "a file named like a version"));
  SelfUpdater().RemoveOldVersions();
  for (const auto& c : cases) {
    EXPECT_EQ(fs::exists(Folder() + L"\\" + c.name), !c.removed) << WideToUtf8(c.name);
  }
  EXPECT_TRUE(fs::is_regular_file(Folder() + L"\\5.0.0.0"));
  EXPECT_EQ(SelfUpdater().RemoveVersionFolder(L"7.9.0.0"), 0);  // the rules, not the version, decide here
  EXPECT_EQ(SelfUpdater().RemoveVersionFolder(L"missing"), static_cast<int32_t>(E_FAIL));
  EXPECT_EQ(SelfUpdater().RemoveVersionFolder(L"1.0.0.0"), static_cast<int32_t>(E_FAIL));
}

// Temporary files of the platform's own naming, as a crash between writing
// and moving leaves them: removed at start-up where the replace writes them,
// so that the old version's folder goes too; nothing else is touched.
TEST_F(SelfUpdaterTest, StartUpRemovesLeftoverTemporariesOnlyWhereTheReplaceWrites) {
  // With a unique value of 0, GetTempFileNameW creates an empty file with a fresh name in the
  // folder, in the platform's own form built from the prefix.
  auto leftoverIn = [](const std::wstring& folder) {
    wchar_t name[MAX_PATH];
    EXPECT_NE(::GetTempFileNameW(folder.c_str(), REPLACE_TEMPORARY_PREFIX, 0, name), 0u);
    return std::wstring(name);
  };
  for (const wchar_t* folder : {L"7.7.2.0", L"7.8.0.0", L"logs", L"van7.tmp"})
    fs::create_directories(Folder() + L"\\" + folder);
  ASSERT_TRUE(WriteFileBytes(Exe(L"7.7.2.0"), "MZ"));
  std::vector<std::wstring> removed = {leftoverIn(Folder()), leftoverIn(Folder() + L"\\7.7.2.0"),
                                       leftoverIn(Folder() + L"\\7.8.0.0"), Folder() + L"\\VANFFFF.TMP"};
  ASSERT_TRUE(WriteFileBytes(removed.back(), "partial manifest"));
  // Kept: a name in a folder the replace never writes (logs), five hex digits, another prefix, an
  // extra extension, and a folder with a temporary-looking name.
  std::vector<std::wstring> kept = {Folder() + L"\\logs\\van1.tmp", Folder() + L"\\van12345.tmp",
                                    Folder() + L"\\notes.tmp", Folder() + L"\\7.8.0.0\\van1.tmp.bak"};
  for (const std::wstring& path : kept) ASSERT_TRUE(WriteFileBytes(path, "not ours"));
  // The parent folder lies outside the install folder, so its file must stay.
  ASSERT_TRUE(WriteFileBytes(Folder() + L"\\..\\van2.tmp", "outside"));

  { StartupInstallation startup; }

  for (const std::wstring& path : removed) EXPECT_FALSE(fs::exists(path)) << WideToUtf8(path);
  for (const std::wstring& path : kept) EXPECT_EQ(ReadFileBytes(path), "not ours") << WideToUtf8(path);
  EXPECT_TRUE(fs::is_directory(Folder() + L"\\van7.tmp")) << "a folder is not a temporary file";
  EXPECT_EQ(ReadFileBytes(Folder() + L"\\..\\van2.tmp"), "outside");
  EXPECT_FALSE(fs::exists(Folder() + L"\\7.7.2.0")) << "the old version's folder goes with its leftover";
  EXPECT_TRUE(fs::is_directory(Folder() + L"\\7.8.0.0"));
  EXPECT_EQ(Registration(), Manifest());
}

TEST_F(SelfUpdaterTest, UnwritableNewExecutableLeavesThePreviousRegistration) {
  InstallThisBuild();
  auto before = Snapshot();
  // A file where the version folder should be, or a folder where the
  // executable should be: nothing can be written there.
  ASSERT_TRUE(WriteFileBytes(Folder() + L"\\7.8.0.0", "blocked"));
  fs::create_directories(Folder() + L"\\7.9.0.0\\vantolohelper.exe");
  before = Snapshot();
  for (const char* version : {"7.8.0.0", "7.9.0.0"}) {
    for (bool withContent : {true, false}) {
      SCOPED_TRACE(testing::Message() << version << (withContent ? " with" : " without") << " file content");
      SelfUpdater updater;
      std::optional<std::string> content;
      if (withContent) content = Base64(SampleExecutable("new"));
      // Both with sent content and with the running build's own file, the install fails with a
      // negative code and changes nothing on disk or in the registry.
      EXPECT_LT(updater.Install(content, std::nullopt, std::string(version)), 0);
      EXPECT_EQ(Snapshot(), before);
      EXPECT_EQ(CurrentVersion(), L"7.7.2.1");
      EXPECT_EQ(Registration(), Manifest());
    }
  }
}

// "OK" means the version's file holds exactly what was sent: one in place
// that cannot be replaced (read-only, or held open by a running host) and
// differs fails the upgrade and switches nothing; the same bytes there serve.
TEST_F(SelfUpdaterTest, ExecutableInPlaceThatCannotBeReplacedFailsUnlessItHoldsTheSameBytes) {
  InstallThisBuild();
  fs::create_directories(Folder() + L"\\7.8.0.0");
  const std::string old = SampleExecutable("old");
  ASSERT_TRUE(WriteFileBytes(Exe(L"7.8.0.0"), old));
  fs::create_directories(Folder() + L"\\7.9.0.0");
  ASSERT_TRUE(WriteFileBytes(Exe(L"7.9.0.0"), old));
  ASSERT_TRUE(::SetFileAttributesW(Exe(L"7.8.0.0").c_str(), FILE_ATTRIBUTE_READONLY));
  // Held as the loader holds a running executable: readable, not replaceable.
  CHandle held(::CreateFileW(Exe(L"7.9.0.0").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                             nullptr));
  ASSERT_TRUE(held);
  auto before = Snapshot();
  for (const char* version : {"7.8.0.0", "7.9.0.0"}) {
    SCOPED_TRACE(version);
    EXPECT_LT(SelfUpdater().Install(Base64(SampleExecutable("new")), std::nullopt, std::string(version)), 0);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(CurrentVersion(), L"7.7.2.1");
    EXPECT_EQ(ReadFileBytes(Manifest()).find(version), std::string::npos);

    // The same bytes already in place count as success, and the install then switches version and
    // manifest to them.
    EXPECT_EQ(SelfUpdater().Install(Base64(old), std::nullopt, std::string(version)), 0);
    EXPECT_EQ(ReadFileBytes(Exe(Utf8ToWide(version))), old);
    EXPECT_EQ(CurrentVersion(), Utf8ToWide(version));
    EXPECT_NE(ReadFileBytes(Manifest()).find(version), std::string::npos);
    // Switches back to this build and takes a new baseline, so the next version starts from the
    // same state.
    InstallThisBuild();
    before = Snapshot();
  }
}

TEST_F(SelfUpdaterTest, ReadOnlyManifestFailsAfterTheExecutableWasWritten) {
  InstallThisBuild();
  ASSERT_TRUE(::SetFileAttributesW(Manifest().c_str(), FILE_ATTRIBUTE_READONLY));
  std::string manifest = ReadFileBytes(Manifest());
  SelfUpdater updater;
  // The executable is written before the manifest. When the manifest cannot be replaced, the
  // install fails and the recorded version stays.
  EXPECT_LT(updater.Install(Base64(SampleExecutable("new")), std::nullopt, std::string("7.8.0.0")), 0);
  EXPECT_EQ(ReadFileBytes(Exe(L"7.8.0.0")), SampleExecutable("new"));
  EXPECT_EQ(ReadFileBytes(Manifest()), manifest);
  EXPECT_EQ(CurrentVersion(), L"7.7.2.1");
  // The new executable stays behind, but the failed manifest write leaves no temporary beside it.
  EXPECT_EQ(Snapshot().size(), 5u);  // two folders, two executables, the manifest
}

TEST_F(SelfUpdaterTest, FailedWriteLeavesThePreviousFileWhole) {
  fs::create_directories(Folder());
  std::wstring path = Folder() + L"\\file.bin";
  ASSERT_TRUE(WriteFileBytes(path, "previous content"));
  // The writer fails after a partial write, with ERROR_DISK_FULL as the last error. The result
  // carries that error as an HRESULT.
  HRESULT result = ReplaceFileContents(path, [](HANDLE file) {
    DWORD written = 0;
    ::WriteFile(file, "par", 3, &written, nullptr);
    ::SetLastError(ERROR_DISK_FULL);
    return false;
  });
  EXPECT_EQ(result, HRESULT_FROM_WIN32(ERROR_DISK_FULL));
  EXPECT_EQ(ReadFileBytes(path), "previous content");
  // The install folder still holds only the original file, so no temporary is left behind.
  EXPECT_EQ(Snapshot().size(), 1u);
  // The string overload replaces the content, again leaving only the one file.
  EXPECT_EQ(ReplaceFileContents(path, std::string("new content")), S_OK);
  EXPECT_EQ(ReadFileBytes(path), "new content");
  EXPECT_EQ(Snapshot().size(), 1u);
}

}  // namespace
