#include "folder_entry_win.h"

#include <windows.h>

#include <algorithm>
#include <map>
#include <vector>

#include "atl/handle.h"
#include "whole_file_win.h"

namespace {

std::wstring Folded(const std::wstring& text) {
  std::wstring folded = text;
  if (!folded.empty()) ::CharLowerBuffW(folded.data(), static_cast<DWORD>(folded.size()));
  return folded;
}

bool LastErrorFailed(const std::wstring& what, std::wstring& error) {
  error = what + L": error " + std::to_wstring(::GetLastError());
  return false;
}

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Every folder and file below `folder`, parents before their contents. A
// link (reparse point) is listed as a file and not followed.
bool List(const std::wstring& folder, const std::wstring& below, std::vector<SavedFile>& found, std::wstring& error) {
  const std::wstring here = below.empty() ? folder : folder + L"\\" + below;
  WIN32_FIND_DATAW data;
  CFindHandle search(::FindFirstFileW((here + L"\\*").c_str(), &data));
  if (!search) {
    if (::GetLastError() == ERROR_FILE_NOT_FOUND) return true;
    return LastErrorFailed(L"listing " + here, error);
  }
  std::vector<std::wstring> folders;
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::wstring path = below.empty() ? name : below + L"\\" + name;
    const bool directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                           !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
    found.push_back(SavedFile{path, directory, L""});
    if (directory) folders.push_back(path);
  } while (::FindNextFileW(search.Get(), &data));
  if (::GetLastError() != ERROR_NO_MORE_FILES) return LastErrorFailed(L"listing " + here, error);
  for (const std::wstring& sub : folders)
    if (!List(folder, sub, found, error)) return false;
  return true;
}

bool SameBytes(const std::wstring& a, const std::wstring& b) {
  std::string first, second;
  return ReadWholeFile(a, first) && ReadWholeFile(b, second) && first == second;
}

bool DeletePath(const std::wstring& path, bool directory, std::wstring& error) {
  ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  const BOOL done = directory ? ::RemoveDirectoryW(path.c_str()) : ::DeleteFileW(path.c_str());
  if (!done && ::GetLastError() != ERROR_FILE_NOT_FOUND && ::GetLastError() != ERROR_PATH_NOT_FOUND)
    return LastErrorFailed(L"deleting " + path, error);
  return true;
}

}  // namespace

bool RemoveFolder(const std::wstring& path, std::wstring& error) {
  if (!IsFolder(path)) return true;
  std::vector<SavedFile> found;
  if (!List(path, L"", found, error)) return false;
  // Contents before the folders that hold them.
  for (auto it = found.rbegin(); it != found.rend(); ++it)
    if (!DeletePath(path + L"\\" + it->path, it->directory, error)) return false;
  return DeletePath(path, true, error);
}

bool SaveFolder(SavedEntry& entry, const std::wstring& copies, std::wstring& error) {
  entry.files.clear();
  entry.present = IsFolder(entry.path);
  if (!entry.present) return true;
  if (!List(entry.path, L"", entry.files, error)) return false;
  size_t next = 0;
  for (SavedFile& file : entry.files) {
    if (file.directory) continue;
    file.copy = L"f" + std::to_wstring(++next);
    if (!::CopyFileW((entry.path + L"\\" + file.path).c_str(), (copies + L"\\" + file.copy).c_str(), FALSE))
      return LastErrorFailed(L"copying " + entry.path + L"\\" + file.path, error);
  }
  return true;
}

bool FolderMatches(const SavedEntry& saved, const std::wstring& copies, bool& same, std::wstring& error) {
  same = false;
  if (!saved.present) {
    same = !IsFolder(saved.path);
    return true;
  }
  if (!IsFolder(saved.path)) return true;
  std::vector<SavedFile> found;
  if (!List(saved.path, L"", found, error)) return false;
  std::map<std::wstring, bool> now;
  for (const SavedFile& file : found) now[Folded(file.path)] = file.directory;
  if (now.size() != saved.files.size()) return true;
  for (const SavedFile& file : saved.files) {
    auto it = now.find(Folded(file.path));
    if (it == now.end() || it->second != file.directory) return true;
    if (!file.directory && !SameBytes(saved.path + L"\\" + file.path, copies + L"\\" + file.copy)) return true;
  }
  same = true;
  return true;
}

bool RestoreFolder(const SavedEntry& saved, const std::wstring& copies, std::wstring& error) {
  if (!saved.present) return RemoveFolder(saved.path, error);
  if (!IsFolder(saved.path) && !::CreateDirectoryW(saved.path.c_str(), nullptr))
    return LastErrorFailed(L"creating " + saved.path, error);
  std::map<std::wstring, bool> wanted;
  for (const SavedFile& file : saved.files) wanted[Folded(file.path)] = file.directory;
  std::vector<SavedFile> found;
  if (!List(saved.path, L"", found, error)) return false;
  // What the tests added (or turned from a file into a folder) goes, contents first.
  for (auto it = found.rbegin(); it != found.rend(); ++it) {
    auto want = wanted.find(Folded(it->path));
    if (want != wanted.end() && want->second == it->directory) continue;
    const std::wstring path = saved.path + L"\\" + it->path;
    if (it->directory ? !RemoveFolder(path, error) : !DeletePath(path, false, error)) return false;
  }
  for (const SavedFile& file : saved.files) {
    const std::wstring path = saved.path + L"\\" + file.path;
    const std::wstring copy = copies + L"\\" + file.copy;
    if (file.directory) {
      if (!IsFolder(path) && !::CreateDirectoryW(path.c_str(), nullptr))
        return LastErrorFailed(L"creating " + path, error);
    } else if (!SameBytes(path, copy)) {
      ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (!::CopyFileW(copy.c_str(), path.c_str(), FALSE)) return LastErrorFailed(L"putting back " + path, error);
    }
  }
  return true;
}
