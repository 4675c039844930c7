#include <windows.h>

#include "atl/reg_key.h"
#include "config/user_settings_key.h"
#include "install/folder_listing_win.h"
#include "install/install_paths.h"
#include "install/installation_removal.h"
#include "install/manifest.h"
#include "install/self_updater.h"
#include "install/version.h"

namespace {

bool IsGone(LONG error) { return error == ERROR_SUCCESS || error == ERROR_FILE_NOT_FOUND; }

// Deletes the host's files in `folder`, then the folder if that left it
// empty. True when none of the host's files is left there (a file of
// another name keeps the folder, and is not the host's to remove).
bool RemoveFolderOfHostFiles(const std::wstring& folder, bool (*isHostFile)(const std::wstring&)) {
  bool allGone = true;
  for (const FolderEntry& entry : ListFolder(folder)) {
    if (entry.isFolder || !isHostFile(entry.name)) continue;
    if (!::DeleteFileW((folder + L"\\" + entry.name).c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND) {
      allGone = false;
    }
  }
  ::RemoveDirectoryW(folder.c_str());
  return allGone;
}

// "CurrentVersion" goes; the key goes with it only when nothing else is in
// it ("ZoomFactor" is the user's choice of zoom, the debugging switches were
// set by hand: both are kept).
bool RemoveRecordedVersion() {
  CRegKey settings;
  LONG error = settings.Open(HKEY_CURRENT_USER, USER_SETTINGS_KEY, KEY_READ | KEY_WRITE);
  if (error == ERROR_FILE_NOT_FOUND) return true;
  if (error != ERROR_SUCCESS) return false;
  if (!IsGone(::RegDeleteValueW(settings.Get(), L"CurrentVersion"))) return false;
  DWORD subkeys = 0;
  DWORD values = 0;
  if (::RegQueryInfoKeyW(settings.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                         nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
      subkeys == 0 && values == 0) {
    settings.Close();
    ::RegDeleteKeyW(HKEY_CURRENT_USER, USER_SETTINGS_KEY);
  }
  return true;
}

}  // namespace

bool SelfUpdater::RemoveInstallation() {
  if (installFolder.empty()) return false;
  bool removed = IsGone(::RegDeleteKeyW(HKEY_CURRENT_USER, CHROME_REGISTRATION_KEY));
  removed = RemoveRecordedVersion() && removed;
  for (const std::wstring& name : ListVersionFolders(installFolder)) {
    removed = RemoveFolderOfHostFiles(VersionFolderFor(installFolder, name), IsHostFileInVersionFolder) && removed;
  }
  return RemoveFolderOfHostFiles(installFolder, IsHostFileInInstallFolder) && removed;
}
