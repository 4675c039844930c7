#pragma once
#include <cstdint>
#include <optional>
#include <string>

// Installs this build for the current user: a folder per version under the
// local application data folder, the native-messaging manifest naming the
// executable, and its registration with Chrome. Also carries out upgrades
// sent by the extension and removes the folders of older versions.
class SelfUpdater {
 public:
  // Paths from the local application data folder; all stay empty when it
  // cannot be found, and then nothing is installed, checked or removed.
  SelfUpdater();
  virtual ~SelfUpdater();
  SelfUpdater(const SelfUpdater&) = delete;
  SelfUpdater& operator=(const SelfUpdater&) = delete;

  // Points exePath at the executable of `version` and creates its folder.
  void UseVersionFolder(const std::wstring& version);
  // True when this build is installed and registered.
  bool IsInstalled();
  // Installs `fileContent` (base64; absent: a copy of the running executable)
  // as `version` (absent: this build's) with `manifestContent` (absent: the
  // built-in template). 0 on success, a negative HRESULT on failure.
  int32_t Install(const std::optional<std::string>& fileContent, const std::optional<std::string>& manifestContent,
                  const std::optional<std::string>& version);
  // Deletes the temporary files that an interrupted replace left in the
  // install folder and its version folders, so that none keeps an old
  // version folder from being removed.
  void RemoveLeftoverTemporaries();
  // Deletes the folders of versions older than this build that hold only
  // their executable; links named like versions are left alone.
  void RemoveOldVersions();
  // 0 when the folder held only the executable and was deleted, else E_FAIL.
  int32_t RemoveVersionFolder(const std::wstring& name);
  // Takes this user's installation away: the Chrome registration first (so
  // that Chrome never finds a half-removed host), "CurrentVersion", then the
  // host's files in every version folder and the install folder, and each
  // folder that is empty then. True when none of the host's own files or
  // values is left: files of other names stay with their folders and do not
  // count; a running executable stays and does.
  bool RemoveInstallation();

  // Which step the last failed Install stopped at ("writing the manifest").
  const char* FailedStep() const { return failedStep_; }

  // The built-in manifest template, byte for byte.
  static std::string LoadManifestTemplate();

  std::wstring manifestPath;
  std::wstring installFolder;
  std::wstring exePath;

 private:
  int32_t PutExecutableInPlace(const std::string& bytes);
  int32_t Register(const std::wstring& version);
  int32_t Failed(const char* step, int32_t result);

  const char* failedStep_ = "";
};
