#pragma once
#include <string>
#include <vector>

struct FolderEntry {
  std::wstring name;
  bool isFolder;
  bool isLink;  // a junction or symbolic link may lead out of the install folder
};

// The entries of `folder` without "." and ".."; none when it cannot be listed.
std::vector<FolderEntry> ListFolder(const std::wstring& folder);

// The version folders among the install folder's entries: real folders named
// as versions. A link named like one was not made by the host and is never
// followed.
std::vector<std::wstring> VersionFolderNames(const std::vector<FolderEntry>& installFolderEntries);
std::vector<std::wstring> ListVersionFolders(const std::wstring& installFolder);
