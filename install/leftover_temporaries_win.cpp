#include <windows.h>

#include "install/folder_listing_win.h"
#include "install/install_paths.h"
#include "install/replace_temporary.h"
#include "install/self_updater.h"
#include "install/version.h"

namespace {

// Files of the host's own temporary naming only; nothing else is touched.
void RemoveTemporariesIn(const std::wstring& folder, const std::vector<FolderEntry>& entries) {
  for (const FolderEntry& entry : entries) {
    if (!entry.isFolder && IsReplaceTemporaryName(entry.name)) ::DeleteFileW((folder + L"\\" + entry.name).c_str());
  }
}

}  // namespace

// The replace-by-move writes beside the manifest and beside each version's
// executable, so those are the only places looked at.
void SelfUpdater::RemoveLeftoverTemporaries() {
  if (installFolder.empty()) return;
  std::vector<FolderEntry> entries = ListFolder(installFolder);
  RemoveTemporariesIn(installFolder, entries);
  for (const std::wstring& name : VersionFolderNames(entries)) {
    std::wstring folder = VersionFolderFor(installFolder, name);
    RemoveTemporariesIn(folder, ListFolder(folder));
  }
}
