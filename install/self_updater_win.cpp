#include <windows.h>
#include <shlobj.h>

#include "atl/reg_key.h"
#include "atl/system_error_win.h"
#include "atl/text.h"
#include "config/user_settings_key.h"
#include "install/base64.h"
#include "install/executable_image.h"
#include "install/file_replace_win.h"
#include "install/install_paths.h"
#include "install/manifest.h"
#include "install/running_executable_win.h"
#include "install/self_updater.h"
#include "install/upgrade_checks.h"
#include "install/version.h"
#include "install/windows_version_win.h"
#include "resources/resource.h"

namespace {

constexpr wchar_t CURRENT_VERSION[] = L"CurrentVersion";
constexpr DWORD MAX_REGISTRY_TEXT = MAX_PATH;  // units, with the terminating NUL

std::optional<std::wstring> ReadUserString(const wchar_t* keyPath, const wchar_t* name) {
  CRegKey key;
  if (key.Open(HKEY_CURRENT_USER, keyPath, KEY_READ) != ERROR_SUCCESS) return std::nullopt;
  return key.QueryString(name, MAX_REGISTRY_TEXT);
}

// Far above any build of the host; what is larger is not read into memory.
constexpr size_t MAX_EXECUTABLE_BYTES = 256u << 20;

bool HoldsExactly(const std::wstring& path, const std::string& bytes) {
  std::optional<std::string> held = ReadWholeFile(path, MAX_EXECUTABLE_BYTES);
  return held && *held == bytes;
}

}  // namespace

SelfUpdater::SelfUpdater() {
  wchar_t folder[MAX_PATH];
  if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder))) return;
  installFolder = InstallFolderFor(folder);
  manifestPath = ManifestPathFor(installFolder);
}

SelfUpdater::~SelfUpdater() = default;

void SelfUpdater::UseVersionFolder(const std::wstring& version) {
  exePath = VersionFolderFor(installFolder, version);
  ::SHCreateDirectoryExW(nullptr, exePath.c_str(), nullptr);
  exePath += L"\\";
  exePath += EXE_FILE_NAME;
}

bool SelfUpdater::IsInstalled() {
  if (installFolder.empty()) return false;
  UseVersionFolder(Utf8ToWide(HOST_VERSION));
  std::optional<std::wstring> currentVersion = ReadUserString(USER_SETTINGS_KEY, CURRENT_VERSION);
  if (!currentVersion) return false;
  if (CompareVersions(HOST_VERSION, WideToUtf8(*currentVersion).c_str()) > 0) return false;
  std::optional<std::wstring> registered = ReadUserString(CHROME_REGISTRATION_KEY, nullptr);
  if (!registered || !IsExistingFile(*registered)) return false;
  if (!IsExistingFile(exePath)) return false;
  // The registered manifest must be one Chrome starts, naming this build's
  // executable or, after an upgrade, the recorded version's, which is there.
  std::optional<std::string> manifest = ReadWholeFile(*registered, MAX_MANIFEST_BYTES);
  if (!manifest) return false;
  if (ChromeAcceptsManifest(*manifest, WideToUtf8(exePath))) return true;
  if (!IsAcceptableVersion(WideToUtf8(*currentVersion))) return false;
  std::wstring recordedExe = ExePathFor(installFolder, *currentVersion);
  return IsExistingFile(recordedExe) && ChromeAcceptsManifest(*manifest, WideToUtf8(recordedExe));
}

std::string SelfUpdater::LoadManifestTemplate() {
  HMODULE module = ::GetModuleHandleW(nullptr);
  HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(IDR_MANIFEST_TEMPLATE), L"FILE");
  if (resource == nullptr) return std::string();
  HGLOBAL loaded = ::LoadResource(module, resource);
  DWORD size = ::SizeofResource(module, resource);
  const void* bytes = loaded != nullptr ? ::LockResource(loaded) : nullptr;
  if (bytes == nullptr) return std::string();
  return std::string(static_cast<const char*>(bytes), size);
}

int32_t SelfUpdater::Install(const std::optional<std::string>& fileContent,
                             const std::optional<std::string>& manifestContent,
                             const std::optional<std::string>& version) {
  if (installFolder.empty()) return Failed("finding the local application data folder", E_FAIL);

  // Everything that comes from the request is checked before anything is
  // written: a rejected request changes nothing.
  std::string versionText = version.value_or(HOST_VERSION);
  if (!IsAcceptableVersion(versionText)) return Failed("checking the version", E_INVALIDARG);
  std::wstring wideVersion = Utf8ToWide(versionText);
  std::wstring targetExe = ExePathFor(installFolder, wideVersion);
  if (targetExe.size() >= MAX_PATH) return Failed("checking the version", ErrorResult(ERROR_FILENAME_EXCED_RANGE));

  std::optional<std::string> executable;
  if (fileContent) {
    executable = DecodeBase64(*fileContent);
    if (!IsExecutableFor(*executable, RunningMachine(), RunningWindowsVersion())) return Failed("checking the executable", E_INVALIDARG);
  } else {
    std::optional<std::wstring> running = RunningExecutablePath();
    if (running) executable = ReadWholeFile(*running, MAX_EXECUTABLE_BYTES);
    if (!executable) return Failed("reading the running executable", E_FAIL);
  }

  // Start-up reads back no longer manifest; a long one is not converted either.
  if (manifestContent && manifestContent->size() > MAX_MANIFEST_BYTES) return Failed("checking the manifest", E_INVALIDARG);
  std::wstring source = Utf8ToWide(manifestContent ? *manifestContent : LoadManifestTemplate());
  std::string manifest = WideToUtf8(BuildManifestText(source, !manifestContent, targetExe));
  if (!ChromeAcceptsManifest(manifest, WideToUtf8(targetExe))) return Failed("checking the manifest", E_INVALIDARG);

  std::wstring versionFolder = VersionFolderFor(installFolder, wideVersion);
  bool folderExisted = IsExistingFolder(versionFolder);
  UseVersionFolder(wideVersion);
  int32_t result = PutExecutableInPlace(*executable);
  if (result < 0) {
    // Only removes the folder when it is empty, that is when this call made it.
    if (!folderExisted) ::RemoveDirectoryW(versionFolder.c_str());
    return Failed("writing the executable", result);
  }
  result = ReplaceFileContents(manifestPath, manifest);
  if (result < 0) return Failed("writing the manifest", result);
  return Register(wideVersion);
}

int32_t SelfUpdater::Failed(const char* step, int32_t result) {
  failedStep_ = step;
  return result;
}

// Succeeds only when exePath then holds exactly `bytes`: the manifest must
// never name a file other than the one the request sent. A file in place
// with those bytes (the running executable itself, or a repeated request) is
// left as it is; one that differs and cannot be replaced (held by a running
// host) fails the installation.
int32_t SelfUpdater::PutExecutableInPlace(const std::string& bytes) {
  if (HoldsExactly(exePath, bytes)) return S_OK;
  HRESULT result = ReplaceFileContents(exePath, bytes);
  if (FAILED(result)) return result;
  return HoldsExactly(exePath, bytes) ? S_OK : E_FAIL;
}

int32_t SelfUpdater::Register(const std::wstring& version) {
  CRegKey chrome;
  LONG error = chrome.Create(HKEY_CURRENT_USER, CHROME_REGISTRATION_KEY, KEY_READ | KEY_WRITE);
  if (error == ERROR_SUCCESS) error = chrome.SetString(nullptr, manifestPath);
  if (error != ERROR_SUCCESS) return Failed("registering the manifest with Chrome", ErrorResult(error));
  CRegKey settings;
  error = settings.Create(HKEY_CURRENT_USER, USER_SETTINGS_KEY, KEY_WRITE);
  chrome.Close();
  if (error == ERROR_SUCCESS) error = settings.SetString(CURRENT_VERSION, version);
  if (error != ERROR_SUCCESS) return Failed("recording the version", ErrorResult(error));
  return S_OK;
}
