#include <windows.h>

#include <vector>

#include "atl/handle.h"
#include "install/folder_listing_win.h"
#include "install/install_paths.h"
#include "install/self_updater.h"
#include "install/upgrade_checks.h"
#include "install/version.h"

namespace {

// Folder names are compared as versions in the ANSI code page.
std::string ToAnsi(const std::wstring& text) {
  int length = ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::string();
  std::string narrow(static_cast<size_t>(length), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, narrow.data(), length, nullptr, nullptr);
  narrow.resize(static_cast<size_t>(length - 1));
  return narrow;
}

}  // namespace

void SelfUpdater::RemoveOldVersions() {
  if (installFolder.empty()) return;
  for (const std::wstring& name : ListVersionFolders(installFolder)) {
    if (CompareVersions(HOST_VERSION, ToAnsi(name).c_str()) > 0) RemoveVersionFolder(name);
  }
}

int32_t SelfUpdater::RemoveVersionFolder(const std::wstring& name) {
  std::wstring folder = VersionFolderFor(installFolder, name);
  std::vector<std::wstring> listing;
  {
    WIN32_FIND_DATAW entry;
    CFindHandle search(::FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoStandard, &entry,
                                          FindExSearchNameMatch, nullptr, 0));
    if (!search.IsValid()) return E_FAIL;
    do {
      listing.push_back(entry.cFileName);
    } while (::FindNextFileW(search.Get(), &entry));
  }
  if (!IsRemovableVersionFolder(listing)) return E_FAIL;
  ::DeleteFileW((folder + L"\\" + EXE_FILE_NAME).c_str());
  ::RemoveDirectoryW(folder.c_str());
  return S_OK;
}
