#include <windows.h>

#include <vector>

#include "atl/find_handle.h"
#include "install/install_paths.h"
#include "install/replace_temporary.h"
#include "install/self_updater.h"
#include "install/version.h"

namespace {

struct FolderEntry {
  std::wstring name;
  bool isFolder;
  bool isLink;  // a junction or symbolic link may lead out of the install folder
};

std::vector<FolderEntry> ListFolder(const std::wstring& folder) {
  std::vector<FolderEntry> entries;
  WIN32_FIND_DATAW entry;
  CFindHandle search(::FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoStandard, &entry, FindExSearchNameMatch,
                                        nullptr, 0));
  if (!search.IsValid()) return entries;
  do {
    entries.push_back({entry.cFileName, (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                       (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0});
  } while (::FindNextFileW(search.Get(), &entry));
  return entries;
}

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
  for (const FolderEntry& entry : entries) {
    if (!entry.isFolder || entry.isLink || !IsVersionFolderName(entry.name)) continue;
    std::wstring folder = VersionFolderFor(installFolder, entry.name);
    RemoveTemporariesIn(folder, ListFolder(folder));
  }
}
