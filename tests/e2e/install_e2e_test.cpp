// Installation and "UPGRADE" as the extension and Chrome see them: the real
// host (under Wine in a prefix of its own on Linux), the files it leaves in the local
// application data folder and the registry values Chrome reads.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>

#include "install/manifest.h"
#include "tests/pe_craft.h"
#include "wine_host.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string CHROME_KEY = "HKCU\\Software\\Google\\Chrome\\NativeMessagingHosts\\" + std::string(HOST_NAME);
const std::string SETTINGS_KEY = "HKCU\\Software\\Vantolo";

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string Trim(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  size_t start = text.find_first_not_of(" \t");
  return start == std::string::npos ? std::string() : text.substr(start);
}

// Base64 with a line break after every 76 characters, as mail encoders write it.
std::string Base64(const std::string& bytes) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t group = static_cast<uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) group |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) group |= static_cast<uint8_t>(bytes[i + 2]);
    text += alphabet[(group >> 18) & 63];
    text += alphabet[(group >> 12) & 63];
    text += i + 1 < bytes.size() ? alphabet[(group >> 6) & 63] : '=';
    text += i + 2 < bytes.size() ? alphabet[group & 63] : '=';
    if (text.size() % 78 == 76) text += "\r\n";
  }
  return text;
}

// Size and hash: a failed comparison must not print whole executables.
std::string Fingerprint(const std::string& bytes) {
  return std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>()(bytes));
}

// A small whole executable of the running host's machine, followed by `tag`:
// one that an upgrade takes and Windows starts, that differs from the host.
std::string SampleExecutable(const std::string& tag = "sample") { return PeCraft(!Win32Build()).Bytes() + tag; }

// The host with its header's machine field set to the other width's.
std::string OtherMachinesExecutable() {
  std::string bytes = ReadBytes(HostExePath());
  if (bytes.size() < 0x40) return bytes;
  uint32_t pe = 0;
  for (int i = 3; i >= 0; --i) pe = (pe << 8) | static_cast<uint8_t>(bytes[0x3C + i]);
  if (pe + 6 > bytes.size()) return bytes;
  bool is64 = static_cast<uint8_t>(bytes[pe + 4]) == 0x64 && static_cast<uint8_t>(bytes[pe + 5]) == 0x86;
  bytes[pe + 4] = static_cast<char>(is64 ? 0x4C : 0x64);
  bytes[pe + 5] = static_cast<char>(is64 ? 0x01 : 0x86);
  return bytes;
}

// `exe` signed as far as the loader looks: a certificate table after its
// last byte, named by the security data directory.
std::string WithCertificate(std::string exe) {
  uint32_t pe = 0;
  for (int i = 3; i >= 0; --i) pe = (pe << 8) | static_cast<uint8_t>(exe[0x3C + i]);
  bool is64 = static_cast<uint8_t>(exe[pe + 24]) == 0x0B && static_cast<uint8_t>(exe[pe + 25]) == 0x02;
  size_t directory = pe + 24 + (is64 ? 112 : 96) + 4 * 8;
  exe.resize((exe.size() + 7) / 8 * 8, '\0');
  const std::string certificate = std::string("\x10\x00\x00\x00\x00\x02\x02\x00", 8) + "PKCS#7!!";
  auto put = [&](size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) exe[at + i] = static_cast<char>(value >> (8 * i));
  };
  put(directory, static_cast<uint32_t>(exe.size()));
  put(directory + 4, static_cast<uint32_t>(certificate.size()));
  return exe + certificate;
}

std::string DeepArray(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

class InstallTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    prefix_ = new WinePrefix("e2e-install");
    std::string output;
    prefix_->Capture("cmd /c echo %LOCALAPPDATA%", output);
    localAppData_ = Trim(output);
    localAppDataUnix_ = prefix_->LocalPath(localAppData_);
  }
  static void TearDownTestSuite() {
    delete prefix_;
    prefix_ = nullptr;
  }

  // Each test starts with nothing installed.
  void SetUp() override {
    ASSERT_FALSE(localAppData_.empty());
    ASSERT_TRUE(fs::is_directory(localAppDataUnix_)) << localAppDataUnix_;
    fs::remove_all(InstallFolderUnix());
    prefix_->Run("reg delete " + CommandArgument(CHROME_KEY) + " /f");
    prefix_->Run("reg delete " + CommandArgument(SETTINGS_KEY) + " /v CurrentVersion /f");
    SetDebugSwitch(false);
    ASSERT_FALSE(RegistryValue(CHROME_KEY, "").has_value());
  }
  void TearDown() override {
    if (host_) {
      host_->CloseInput();
      host_->Wait(30s);
    }
  }

  // "Debug", read by the host at start-up.
  static void SetDebugSwitch(bool on) {
    if (on) {
      ASSERT_EQ(prefix_->Run("reg add " + CommandArgument(SETTINGS_KEY) + " /v Debug /t REG_DWORD /d 1 /f"), 0);
    } else {
      prefix_->Run("reg delete " + CommandArgument(SETTINGS_KEY) + " /v Debug /f");
    }
  }

  static std::string InstallFolder() { return localAppData_ + "\\Vantolo"; }
  static std::string ManifestPath() { return InstallFolder() + "\\vantolo_nm_manifest.json"; }
  static std::string ExePath(const std::string& version) {
    return InstallFolder() + "\\" + version + "\\vantolohelper.exe";
  }
  static fs::path InstallFolderUnix() { return fs::path(localAppDataUnix_) / "Vantolo"; }
  static fs::path Unix(const std::string& windowsPath) {
    if (windowsPath.compare(0, localAppData_.size(), localAppData_) != 0) return fs::path();
    std::string rest = windowsPath.substr(localAppData_.size());
    for (char& c : rest) c = c == '\\' ? '/' : c;
    return fs::path(localAppDataUnix_ + rest);
  }

  // A REG_SZ value ("" for the key's default value).
  static std::optional<std::string> RegistryValue(const std::string& key, const std::string& name) {
    std::string output;
    std::string which = name.empty() ? "/ve" : "/v " + name;
    // reg.exe itself sometimes fails to start under load; only its own
    // "Unable to find" counts as an absent value.
    for (int attempt = 0;; ++attempt) {
      output.clear();
      if (prefix_->Capture("reg query " + CommandArgument(key) + " " + which + " 2>&1", output) == 0) break;
      if (output.find("Unable to find") != std::string::npos) return std::nullopt;
      if (attempt == 2) {
        ADD_FAILURE() << "reg query " << key << " " << which << " failed: " << output;
        return std::nullopt;
      }
    }
    size_t type = output.find("REG_SZ");
    if (type == std::string::npos) return std::nullopt;
    std::string rest = output.substr(type + 6);
    return Trim(rest.substr(0, rest.find('\n')));
  }

  void StartHost(const std::string& windowsExe = "") {
    host_ = windowsExe.empty() ? ::StartHost(*prefix_) : StartHostExe(*prefix_, windowsExe);
    ExpectReady(*host_);
  }

  // Sends `request` with a call id and returns the reply's type.
  std::string Call(Json::Value request, int callId) {
    request["_callId"] = callId;
    EXPECT_TRUE(host_->Send(Compact(request)));
    Json::Value reply;
    if (!ReadMessage(*host_, reply, 60s)) return "";
    EXPECT_EQ(reply["_responseId"], callId) << Compact(reply);
    return reply["type"].asString();
  }
  void ExpectPong() {
    Json::Value ping;
    ping["type"] = "PING";
    EXPECT_EQ(Call(ping, 999), "PONG");
  }

  // The manifest as Chrome reads it: strict JSON naming an absolute path of
  // an existing file.
  Json::Value CheckedManifest(const std::string& expectedExe) {
    Json::Value manifest = ParseJson(ReadBytes(Unix(ManifestPath())));
    EXPECT_EQ(manifest["name"].asString(), HOST_NAME);
    EXPECT_EQ(manifest["type"].asString(), "stdio");
    std::string path = manifest["path"].asString();
    EXPECT_EQ(path, expectedExe);
    EXPECT_EQ(path.substr(1, 2), ":\\") << "absolute";
    EXPECT_TRUE(fs::is_regular_file(Unix(path))) << path;
    EXPECT_EQ(RegistryValue(CHROME_KEY, ""), ManifestPath());
    return manifest;
  }

  // Every file under the install folder with its content, and the registry.
  std::map<std::string, std::string> Snapshot() {
    std::map<std::string, std::string> state;
    for (const auto& entry : fs::recursive_directory_iterator(InstallFolderUnix()))
      state[entry.path().string()] = entry.is_directory() ? "<folder>" : Fingerprint(ReadBytes(entry.path()));
    state["registration"] = RegistryValue(CHROME_KEY, "").value_or("<none>");
    state["CurrentVersion"] = RegistryValue(SETTINGS_KEY, "CurrentVersion").value_or("<none>");
    return state;
  }

  static Json::Value UpgradeRequest(const std::string& fileContent, const std::string& version) {
    Json::Value upgrade;
    upgrade["type"] = "UPGRADE";
    upgrade["fileContent"] = Base64(fileContent);
    upgrade["version"] = version;
    return upgrade;
  }

  static WinePrefix* prefix_;
  static std::string localAppData_;
  static std::string localAppDataUnix_;
  std::unique_ptr<HostProcess> host_;
};

WinePrefix* InstallTest::prefix_ = nullptr;
std::string InstallTest::localAppData_;
std::string InstallTest::localAppDataUnix_;

TEST_F(InstallTest, FirstStartInstallsAndRegistersTheHost) {
  StartHost();
  Json::Value manifest = CheckedManifest(ExePath("7.7.2.1"));
  EXPECT_EQ(manifest["allowed_origins"].size(), 2u);
  EXPECT_TRUE(ReadBytes(Unix(ExePath("7.7.2.1"))) == ReadBytes(HostExePath())) << "a copy of the host";
  EXPECT_EQ(RegistryValue(SETTINGS_KEY, "CurrentVersion"), "7.7.2.1");
  ExpectPong();
}

TEST_F(InstallTest, StartFromTheInstalledExecutable) {
  StartHost();
  host_->CloseInput();
  ASSERT_TRUE(host_->Wait(30s).has_value());

  // Installed: nothing is written, not even a manifest that differs from
  // the template while Chrome accepts it.
  std::string manifest = ReadBytes(Unix(ManifestPath()));
  size_t description = manifest.find("Vantolo Helper");
  ASSERT_NE(description, std::string::npos);
  WriteBytes(Unix(ManifestPath()), manifest.replace(description, 14, "left alone"));
  auto before = Snapshot();
  StartHost(ExePath("7.7.2.1"));
  EXPECT_EQ(Snapshot(), before);
  host_->CloseInput();
  ASSERT_TRUE(host_->Wait(30s).has_value());

  // A manifest Chrome would refuse, or none: written again, naming the
  // running executable.
  for (bool remove : {false, true}) {
    if (remove) {
      fs::remove(Unix(ManifestPath()));
    } else {
      WriteBytes(Unix(ManifestPath()), "{\"path\": \"left alone\"}");
    }
    StartHost(ExePath("7.7.2.1"));
    CheckedManifest(ExePath("7.7.2.1"));
    EXPECT_TRUE(ReadBytes(Unix(ExePath("7.7.2.1"))) == ReadBytes(HostExePath())) << "a copy of the host";
    if (!remove) {
      host_->CloseInput();
      ASSERT_TRUE(host_->Wait(30s).has_value());
    }
  }

  // An upgrade without a version goes to the running executable's own
  // folder, where the running file cannot be replaced: other bytes are
  // refused and nothing is switched; the same bytes are what is there.
  before = Snapshot();
  Json::Value upgrade;
  upgrade["type"] = "UPGRADE";
  upgrade["fileContent"] = Base64(SampleExecutable());
  EXPECT_EQ(Call(upgrade, 3), "E_UPGRADE_FAILED");
  EXPECT_EQ(Snapshot(), before);
  upgrade["fileContent"] = Base64(ReadBytes(HostExePath()));
  EXPECT_EQ(Call(upgrade, 4), "OK");
  upgrade.removeMember("fileContent");
  EXPECT_EQ(Call(upgrade, 5), "OK");
  CheckedManifest(ExePath("7.7.2.1"));
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(Unix(ExePath("7.7.2.1")).parent_path()), fs::directory_iterator()),
            1) << "no temporary file left";
  ExpectPong();
}

// What "fileContent" may hold: an executable that the running host's
// machine starts. Anything else is refused before anything changes.
TEST_F(InstallTest, UpgradeInstallsOnlyAnExecutableOfTheRunningMachine) {
  StartHost();
  auto before = Snapshot();
  const std::string exe = ReadBytes(HostExePath());
  const std::pair<const char*, std::string> refused[] = {
      {"text", "This is a text file, not a program.\r\n"},
      {"the other machine's executable", OtherMachinesExecutable()},
      {"a truncated header", exe.substr(0, 300)},
      {"an MZ header only", exe.substr(0, 64)},
  };
  int callId = 10;
  for (const auto& [what, bytes] : refused) {
    SCOPED_TRACE(what);
    Json::Value upgrade;
    upgrade["type"] = "UPGRADE";
    upgrade["fileContent"] = Base64(bytes);
    upgrade["version"] = "7.8.0.0";
    EXPECT_EQ(Call(upgrade, ++callId), "E_UPGRADE_FAILED");
    EXPECT_EQ(Snapshot(), before);
  }
  Json::Value upgrade;
  upgrade["type"] = "UPGRADE";
  upgrade["fileContent"] = Base64(exe);
  upgrade["version"] = "7.8.0.0";
  EXPECT_EQ(Call(upgrade, ++callId), "OK");
  EXPECT_TRUE(ReadBytes(Unix(ExePath("7.8.0.0"))) == exe) << "the real executable, byte for byte";
  CheckedManifest(ExePath("7.8.0.0"));
  EXPECT_EQ(RegistryValue(SETTINGS_KEY, "CurrentVersion"), "7.8.0.0");
}

// `exe` with its PE header's ImageBase moved up by `offset`.
std::string WithImageBaseMoved(std::string exe, std::uint32_t offset) {
  auto read = [&](size_t at, int size) {
    std::uint64_t value = 0;
    for (int i = size; i-- > 0;) value = value << 8 | static_cast<unsigned char>(exe[at + i]);
    return value;
  };
  const size_t optional = read(0x3C, 4) + 24;
  const bool wide = read(optional, 2) == 0x20B;
  const size_t at = optional + (wide ? 24 : 28);
  std::uint64_t base = read(at, wide ? 8 : 4) + offset;
  for (int i = 0; i < (wide ? 8 : 4); ++i) exe[at + i] = static_cast<char>(base >> (8 * i));
  return exe;
}

// What the loader starts, "UPGRADE" installs; what it does not, "UPGRADE"
// refuses. Each image the host takes is also started under Wine, and must
// start and exit 0 (the real host's copies end when their input does).
TEST_F(InstallTest, UpgradeTakesOnlyImagesTheLoaderStarts) {
  StartHost();
  const bool is64 = !Win32Build();
  const std::string exe = ReadBytes(HostExePath());
  auto crafted = [&](const std::function<void(PeCraft&)>& change) {
    PeCraft craft(is64);
    change(craft);
    return craft.Bytes();
  };
  struct Row {
    const char* what;
    std::string bytes;
    bool taken;
  };
  const Row rows[] = {
      {"a crafted image", crafted([](PeCraft&) {}), true},
      {"a crafted console image with bytes after its section",
       crafted([](PeCraft& c) {
         c.subsystem = 3;
         c.fileSize += 0x300;
       }),
       true},
      {"the host with an overlay", exe + std::string(4096, 'Z'), true},
      {"the host with a certificate", WithCertificate(exe), true},
      {"the host's first 4 KiB", exe.substr(0, 4096), false},
      {"an optional header of 2 bytes",
       crafted([](PeCraft& c) {
         c.optionalSize = 2;
         c.fileSize = 130;
       }),
       false},
      {"the entry point past the image", crafted([](PeCraft& c) { c.entryPoint = c.imageSize + 0x10; }), false},
      {"raw data past the file's end", crafted([](PeCraft& c) { c.fileSize = c.rawOffset + 0x100; }), false},
      {"17 data directories", crafted([](PeCraft& c) { c.directories = 17; }), false},
      {"a native subsystem", crafted([](PeCraft& c) { c.subsystem = 1; }), false},
      {"a crafted image of three sections in order", crafted([](PeCraft& c) {
         c.sections = 3;
         c.imageSize = 0x4000;
       }),
       true},
      {"the host with its ImageBase moved by 0x1230", WithImageBaseMoved(exe, 0x1230), false},
      {"a crafted image at ImageBase 0", crafted([](PeCraft& c) { c.imageBase = 0; }), false},
      {"a crafted image with a section over another", crafted([](PeCraft& c) {
         c.sections = 2;
         c.laterSectionsAt = 0x1000;
         c.imageSize = 0x3000;
       }),
       false},
      {"a crafted image with SectionAlignment below FileAlignment", crafted([](PeCraft& c) { c.sectionAlignment = 0x100; }),
       false},
      {"a crafted image for a newer Windows", crafted([](PeCraft& c) { c.subsystemMajor = 99; }), false},
  };
#ifdef _WIN32
  const std::string imageFolder = prefix_->Path() + "\\images";
  const std::string noInput;
#else
  const std::string imageFolder = "C:\\images";
  const std::string noInput = " </dev/null";  // Wine must not read the tests' input
#endif
  const fs::path folder = prefix_->LocalPath(imageFolder);
  fs::create_directories(folder);
  int index = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string version = "7.8.0." + std::to_string(++index);
    auto before = Snapshot();
    EXPECT_EQ(Call(UpgradeRequest(row.bytes, version), 400 + index), row.taken ? "OK" : "E_UPGRADE_FAILED");
    if (!row.taken) {
      EXPECT_EQ(Snapshot(), before);
      continue;
    }
    EXPECT_TRUE(ReadBytes(Unix(ExePath(version))) == row.bytes) << "the sent bytes";
    CheckedManifest(ExePath(version));
    // Only what the host takes: an image Wine cannot map may start its
    // crash handler, which waits for a click.
    const std::string name = std::to_string(index) + ".exe";
    WriteBytes(folder / name, row.bytes);
    EXPECT_EQ(prefix_->Run(CommandArgument(imageFolder + "\\" + name) + noInput), 0)
        << "the loader could not start what the host took";
  }
  ExpectPong();
}

TEST_F(InstallTest, UpgradeWritesTheNewVersionAndRegistersIt) {
  StartHost();
  EXPECT_EQ(Call(UpgradeRequest(SampleExecutable(), "7.8.0.0"), 1), "OK");
  EXPECT_TRUE(ReadBytes(Unix(ExePath("7.8.0.0"))) == SampleExecutable()) << "the sent bytes";
  CheckedManifest(ExePath("7.8.0.0"));
  EXPECT_NE(ReadBytes(Unix(ManifestPath())).find("\\\\Vantolo\\\\7.8.0.0\\\\vantolohelper.exe\""), std::string::npos);
  EXPECT_EQ(RegistryValue(SETTINGS_KEY, "CurrentVersion"), "7.8.0.0");
  // The running version stays until a newer build starts.
  EXPECT_TRUE(fs::is_regular_file(Unix(ExePath("7.7.2.1"))));
  ExpectPong();
}

TEST_F(InstallTest, UpgradeWithoutFileContentCopiesTheRunningHostUnderTheGivenManifest) {
  StartHost();
  const std::string content =
      "{\"name\": \"com.vantolo.helper.peruser\", \"path\": \"HELPER_PATH\", \"type\": \"stdio\",\n"
      " \"description\": \"HELPER_PATH ALLOWED_ORIGINS\",\n"
      " \"allowed_origins\": [\"chrome-extension://abcdefghijklmnopabcdefghijklmnop/\"]}";
  Json::Value upgrade;
  upgrade["type"] = "UPGRADE";
  upgrade["manifestContent"] = content;
  upgrade["version"] = "7.9.0.0";
  EXPECT_EQ(Call(upgrade, 2), "OK");
  EXPECT_TRUE(ReadBytes(Unix(ExePath("7.9.0.0"))) == ReadBytes(HostExePath())) << "a copy of the host";
  Json::Value manifest = CheckedManifest(ExePath("7.9.0.0"));
  EXPECT_EQ(manifest["description"].asString(), ExePath("7.9.0.0") + " ALLOWED_ORIGINS");
  EXPECT_EQ(manifest["allowed_origins"][0].asString(), "chrome-extension://abcdefghijklmnopabcdefghijklmnop/");
  EXPECT_EQ(RegistryValue(SETTINGS_KEY, "CurrentVersion"), "7.9.0.0");
  ExpectPong();
}

TEST_F(InstallTest, HostileUpgradesChangeNothing) {
  StartHost();
  auto before = Snapshot();
  const std::string exe = Base64(SampleExecutable());
  const std::string manifestTail = ", \"name\": \"com.vantolo.helper.peruser\", \"type\": \"stdio\"";
  struct Case {
    std::string version;
    std::optional<std::string> manifestContent;
    std::optional<std::string> fileContent;
  };
  const Case cases[] = {
      {"..\\..\\evil", std::nullopt, exe},
      {"../../evil", std::nullopt, exe},
      {"C:\\evil", std::nullopt, exe},
      {"\\\\server\\share\\evil", std::nullopt, exe},
      {"7.8.0.0\\..\\..\\..\\evil", std::nullopt, exe},
      {"7.8.0.0/../../../evil", std::nullopt, exe},
      {"7.8.0.0\", \"path\": \"C:\\\\evil.exe", std::nullopt, exe},
      {"", std::nullopt, exe},
      {std::string("7.8.0.0\0\\..\\..\\evil", 20), std::nullopt, exe},
      {std::string(300, '7') + ".0.0.0", std::nullopt, exe},
      {"7.8.0.0", std::string("not json"), exe},
      {"7.8.0.0", std::string("{\"path\": \"C:\\\\evil.exe\"" + manifestTail + "}"), exe},
      {"7.8.0.0", std::string("{\"path\": \"HELPER_PATH\", \"path\": \"C:\\\\evil.exe\"" + manifestTail + "}"), exe},
      {"7.8.0.0", std::string("{\"path\": \"HELPER_PATH\"" + manifestTail + "} trailing"), exe},
      {"7.8.0.0", std::string("{\"path\": \"HELPER_PATH\"" + manifestTail + ", \"x\": \"\x01\"}"), exe},
      {"7.8.0.0", std::string(""), exe},
      {"7.8.0.0", std::nullopt, std::string("")},
      {"7.8.0.0", std::nullopt, std::string("====\r\n")},
  };
  int callId = 100;
  auto expectRefused = [&](const Json::Value& upgrade) {
    SCOPED_TRACE(Compact(upgrade).substr(0, 200));
    EXPECT_EQ(Call(upgrade, ++callId), "E_UPGRADE_FAILED");
    ExpectPong();
    EXPECT_EQ(Snapshot(), before);
  };
  for (const Case& c : cases) {
    Json::Value upgrade;
    upgrade["type"] = "UPGRADE";
    upgrade["version"] = c.version;
    if (c.manifestContent) upgrade["manifestContent"] = *c.manifestContent;
    if (c.fileContent) upgrade["fileContent"] = *c.fileContent;
    expectRefused(upgrade);
  }
  // A member of another type than string is malformed, not absent: it must
  // not install a copy of the running host instead.
  for (const char* body : {R"({"type":"UPGRADE","fileContent":123,"version":"8.0.0.0"})",
                           R"({"type":"UPGRADE","manifestContent":{"path":"HELPER_PATH"},"version":"8.0.0.0"})",
                           R"({"type":"UPGRADE","version":8})", R"({"type":"UPGRADE","version":["8.0.0.0"]})"}) {
    expectRefused(ParseJson(body));
  }
  // Nothing appeared beside the install folder or at the root of the drive.
  for (const char* name : {"evil", "evil.exe"}) {
    EXPECT_FALSE(fs::exists(fs::path(localAppDataUnix_) / name));
    EXPECT_FALSE(fs::exists(fs::path(prefix_->LocalPath(localAppData_.substr(0, 3))) / name));
  }
}

// "manifestContent" is taken only as Chrome reads it: JSON that a looser
// reader takes (or throws on) is refused and changes nothing; what Chrome's
// reader takes beyond strict JSON is installed.
TEST_F(InstallTest, UpgradeTakesOnlyManifestsChromeReads) {
  StartHost();
  auto before = Snapshot();
  const std::string members =
      "\"name\": \"com.vantolo.helper.peruser\", \"description\": \"d\", \"path\": \"HELPER_PATH\", "
      "\"type\": \"stdio\", \"allowed_origins\": [\"chrome-extension://abcdefghijklmnopabcdefghijklmnop/\"]";
  auto upgrade = [&](const std::string& manifest) {
    Json::Value request = UpgradeRequest(SampleExecutable(), "7.8.0.0");
    request["manifestContent"] = manifest;
    return request;
  };
  int callId = 300;
  for (const std::string& extra : {std::string("01"), std::string("\"\\ud800\""), std::string("1e400"),
                                   std::string("[1,]"), DeepArray(199), DeepArray(5000)}) {
    SCOPED_TRACE(extra.substr(0, 40));
    EXPECT_EQ(Call(upgrade("{" + members + ", \"x\": " + extra + "}"), ++callId), "E_UPGRADE_FAILED");
    EXPECT_EQ(Snapshot(), before);
  }
  ExpectPong();
  const std::string chromeJson = "\xEF\xBB\xBF// written by hand\n{" + members +
                                 ", /* note */ \"x\": \"\\x41\", \"x\": " + DeepArray(198) + "}";
  EXPECT_EQ(Call(upgrade(chromeJson), ++callId), "OK");
  EXPECT_EQ(RegistryValue(SETTINGS_KEY, "CurrentVersion"), "7.8.0.0");
  EXPECT_NE(ReadBytes(Unix(ManifestPath())).find("/* note */"), std::string::npos);
}

// The longest manifest "UPGRADE" takes is read back at the next start, at
// once: its number of a million digits costs time linear in them. One byte
// more, or more values than a manifest holds, is refused.
TEST_F(InstallTest, TheLongestManifestAnUpgradeWritesIsReadBackAtTheNextStart) {
  StartHost();
  const std::string head =
      "{\"name\": \"com.vantolo.helper.peruser\", \"description\": \"d\", \"path\": \"HELPER_PATH\", "
      "\"type\": \"stdio\", \"allowed_origins\": [\"" + std::string(TEST_ORIGIN) + "\"], \"x\": 1.";
  const std::string exePath = ExePath("7.9.0.0");
  const size_t escapedPath = exePath.size() + std::count(exePath.begin(), exePath.end(), '\\');
  const size_t pathGrowth = escapedPath - std::string("HELPER_PATH").size();
  const size_t digits = (1u << 20) - head.size() - 2 - pathGrowth;
  Json::Value upgrade;
  upgrade["type"] = "UPGRADE";
  upgrade["version"] = "7.9.0.0";
  auto before = Snapshot();
  upgrade["manifestContent"] = head + std::string(digits, '0') + "12}";
  EXPECT_EQ(Call(upgrade, 1), "E_UPGRADE_FAILED") << "one byte more than start-up reads";
  std::string zeros = "0";
  for (int i = 0; i < 70000; ++i) zeros += ",0";
  upgrade["manifestContent"] = head + "0, \"y\": [" + zeros + "]}";
  EXPECT_EQ(Call(upgrade, 2), "E_UPGRADE_FAILED") << "more values than a manifest holds";
  EXPECT_EQ(Snapshot(), before);

  upgrade["manifestContent"] = head + std::string(digits, '0') + "1}";
  EXPECT_EQ(Call(upgrade, 3), "OK");
  EXPECT_EQ(ReadBytes(Unix(ManifestPath())).size(), 1u << 20);
  host_->CloseInput();
  ASSERT_TRUE(host_->Wait(30s).has_value());
  before = Snapshot();
  StartHost(ExePath("7.9.0.0"));  // READY within the usual time-out
  ExpectPong();
  EXPECT_EQ(Snapshot(), before) << "nothing to repair: the manifest stays the extension's";
}

// A registered manifest that a looser reader throws on must not end the
// host at every start: the host starts, repairs it, and the next start
// finds nothing to do.
TEST_F(InstallTest, DeeplyNestedRegisteredManifestIsRepairedWithoutCrashing) {
  StartHost();
  host_->CloseInput();
  ASSERT_TRUE(host_->Wait(30s).has_value());
  std::string manifest = ReadBytes(Unix(ManifestPath()));
  size_t end = manifest.rfind('}');
  ASSERT_NE(end, std::string::npos);
  WriteBytes(Unix(ManifestPath()), manifest.substr(0, end) + ", \"x\": " + DeepArray(100000) + "}\n");

  StartHost(ExePath("7.7.2.1"));
  ExpectPong();
  CheckedManifest(ExePath("7.7.2.1"));
  EXPECT_EQ(ReadBytes(Unix(ManifestPath())), manifest) << "the template's manifest again";
  host_->CloseInput();
  std::optional<int> code = host_->Wait(30s);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);
  EXPECT_FALSE(fs::exists(InstallFolderUnix() / "lastcrash.dmp"));

  auto before = Snapshot();
  StartHost(ExePath("7.7.2.1"));
  ExpectPong();
  EXPECT_EQ(Snapshot(), before);
}

// A failure report as the extension gets it with the "Debug" switch: no
// "_responseId", the step, then the result code and the system's text.
void ExpectFailureReport(const Json::Value& message, const std::string& start) {
  EXPECT_EQ(message["type"], "DEBUG_LOG") << Compact(message);
  EXPECT_FALSE(message.isMember("_responseId")) << Compact(message);
  const std::string text = message["text"].asString();
  EXPECT_EQ(text.compare(0, start.size(), start), 0) << text;
  // A Win32 error has the system's text; the line break it ends with is gone.
  EXPECT_TRUE(std::regex_match(text.substr(std::min(start.size(), text.size())),
                               std::regex("0x8007[0-9A-F]{4} [^\r\n]*[^\r\n ]")))
      << text;
}

// With "Debug", each "E_UPGRADE_FAILED" comes after a report of the step that
// failed and the system error behind it; without it, the reply alone.
TEST_F(InstallTest, WithDebugAFailedUpgradeIsReportedBeforeItsReply) {
  const struct {
    const char* what;
    std::string body;
    const char* report;
  } cases[] = {
      {"a file in the way of the version folder",
       Compact([] {
         Json::Value upgrade;
         upgrade["type"] = "UPGRADE";
         upgrade["fileContent"] = Base64(SampleExecutable());
         upgrade["version"] = "7.8.0.0";
         return upgrade;
       }()),
       "Upgrade failed writing the executable: "},
      {"a version that names no folder", R"({"type":"UPGRADE","version":"../evil"})",
       "Upgrade failed checking the version: 0x80070057"},
      {"a member of the wrong type", R"({"type":"UPGRADE","version":8})",
       "Upgrade failed reading the request: 0x80070057"},
  };
  for (bool debug : {false, true}) {
    SCOPED_TRACE(debug ? "with Debug" : "without Debug");
    SetDebugSwitch(debug);
    StartHost();
    fs::remove_all(InstallFolderUnix() / "7.8.0.0");
    WriteBytes(InstallFolderUnix() / "7.8.0.0", "in the way");
    int callId = 0;
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      Json::Value upgrade = ParseJson(c.body);
      upgrade["_callId"] = ++callId;
      ASSERT_TRUE(host_->Send(Compact(upgrade)));
      Json::Value message;
      ASSERT_TRUE(ReadMessage(*host_, message, 60s));
      if (debug) {
        std::string start = c.report;
        ExpectFailureReport(message, start.substr(0, start.find("0x")));
        EXPECT_EQ(message["text"].asString().compare(0, start.size(), start), 0) << Compact(message);
        ASSERT_TRUE(ReadMessage(*host_, message, 60s));
      }
      EXPECT_EQ(Compact(message), R"({"_responseId":)" + std::to_string(callId) + R"(,"type":"E_UPGRADE_FAILED"})");
    }
    auto before = MessagesBeforePong(*host_, "after");
    ASSERT_TRUE(before.has_value());
    EXPECT_TRUE(before->empty()) << Compact(before->front());
    host_->CloseInput();
    ASSERT_TRUE(host_->Wait(30s).has_value());
    fs::remove(InstallFolderUnix() / "7.8.0.0");
  }
}

// A start-up repair that fails (a folder where the manifest goes) is held
// until "READY" and then reported with "Debug"; the host goes on either way.
TEST_F(InstallTest, WithDebugAFailedStartUpRepairIsReportedAfterReady) {
  for (bool debug : {false, true}) {
    SCOPED_TRACE(debug ? "with Debug" : "without Debug");
    SetDebugSwitch(debug);
    fs::remove_all(InstallFolderUnix());
    fs::create_directories(Unix(ManifestPath()));
    WriteBytes(Unix(ManifestPath()) / "keeps the folder", "");
    StartHost();
    auto before = MessagesBeforePong(*host_, "after");
    ASSERT_TRUE(before.has_value());
    if (debug) {
      ASSERT_EQ(before->size(), 1u);
      ExpectFailureReport(before->front(), "Start-up repair failed writing the manifest: ");
    } else {
      EXPECT_TRUE(before->empty()) << Compact(before->front());
    }
    EXPECT_TRUE(fs::is_directory(Unix(ManifestPath())));
    EXPECT_FALSE(RegistryValue(CHROME_KEY, "").has_value()) << "nothing registered without a manifest";
    host_->CloseInput();
    std::optional<int> code = host_->Wait(30s);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0);
  }
}

// The package's uninstall starts the exe with "--uninstall" alone: every
// version folder, the manifest, the crash dump, the registration and
// "CurrentVersion" go, and nothing is installed. The user's zoom stays, and
// so does a file the host did not write, with its folder: the exit code still
// says that none of the host's own files is left.
TEST_F(InstallTest, UninstallSwitchRemovesTheInstallation) {
  const std::string uninstall = CommandArgument(HostExePath()) + " --uninstall";
  ASSERT_EQ(prefix_->Run("reg add " + CommandArgument(SETTINGS_KEY) + " /v ZoomFactor /t REG_DWORD /d 150 /f"), 0);
  StartHost();
  EXPECT_EQ(Call(UpgradeRequest(SampleExecutable(), "7.8.0.0"), 1), "OK");
  host_->CloseInput();
  ASSERT_TRUE(host_->Wait(30s).has_value());
  WriteBytes(InstallFolderUnix() / "lastcrash.dmp", "MDMP");
  WriteBytes(InstallFolderUnix() / "7.8.0.0" / "van1f.tmp", "interrupted replace");

  EXPECT_EQ(prefix_->Run(uninstall), 0);
  EXPECT_FALSE(fs::exists(InstallFolderUnix()));
  EXPECT_FALSE(RegistryValue(CHROME_KEY, "").has_value());
  EXPECT_FALSE(RegistryValue(SETTINGS_KEY, "CurrentVersion").has_value());
  std::string zoom;
  prefix_->Capture("reg query " + CommandArgument(SETTINGS_KEY) + " /v ZoomFactor", zoom);
  EXPECT_NE(zoom.find("0x96"), std::string::npos) << zoom;

  StartHost();
  host_->CloseInput();
  ASSERT_TRUE(host_->Wait(30s).has_value());
  const fs::path notes = Unix(ExePath("7.7.2.1")).parent_path() / "notes.txt";
  WriteBytes(notes, "mine");
  EXPECT_EQ(prefix_->Run(uninstall), 0);
  EXPECT_TRUE(fs::is_regular_file(notes));
  EXPECT_FALSE(fs::exists(Unix(ExePath("7.7.2.1"))));
  EXPECT_FALSE(fs::exists(Unix(ManifestPath())));
  EXPECT_FALSE(RegistryValue(CHROME_KEY, "").has_value());
  prefix_->Run("reg delete " + CommandArgument(SETTINGS_KEY) + " /v ZoomFactor /f");
}

}  // namespace
