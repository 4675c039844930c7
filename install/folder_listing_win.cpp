#include "install/folder_listing_win.h"

#include <windows.h>

#include "atl/handle.h"
#include "install/version.h"

std::vector<FolderEntry> ListFolder(const std::wstring& folder) {
  std::vector<FolderEntry> entries;
  WIN32_FIND_DATAW entry;
  CFindHandle search(::FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoStandard, &entry, FindExSearchNameMatch,
                                        nullptr, 0));
  if (!search.IsValid()) return entries;
  do {
    std::wstring name = entry.cFileName;
    if (name == L"." || name == L"..") continue;
    entries.push_back({name, (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                       (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0});
  } while (::FindNextFileW(search.Get(), &entry));
  return entries;
}

std::vector<std::wstring> VersionFolderNames(const std::vector<FolderEntry>& installFolderEntries) {
  std::vector<std::wstring> names;
  for (const FolderEntry& entry : installFolderEntries) {
    if (entry.isFolder && !entry.isLink && IsVersionFolderName(entry.name)) names.push_back(entry.name);
  }
  return names;
}

std::vector<std::wstring> ListVersionFolders(const std::wstring& installFolder) {
  return VersionFolderNames(ListFolder(installFolder));
}
