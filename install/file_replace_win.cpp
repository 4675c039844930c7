#include "install/file_replace_win.h"

#include <algorithm>

#include "atl/handle.h"
#include "atl/system_error_win.h"
#include "install/replace_temporary.h"

namespace {

std::wstring FolderOf(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

// A new, empty file with a unique name in the destination's folder, so that
// the final move stays on one volume.
bool CreateTemporaryBeside(const std::wstring& path, std::wstring& temporary) {
  wchar_t name[MAX_PATH];
  if (::GetTempFileNameW(FolderOf(path).c_str(), REPLACE_TEMPORARY_PREFIX, 0, name) == 0) return false;
  temporary = name;
  return true;
}

HRESULT MoveOver(const std::wstring& temporary, const std::wstring& path) {
  DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
    return ErrorResult(ERROR_ACCESS_DENIED);
  if (!::MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return LastErrorResult();
  return S_OK;
}

HRESULT Finish(HRESULT result, const std::wstring& temporary, const std::wstring& path) {
  if (SUCCEEDED(result)) result = MoveOver(temporary, path);
  if (FAILED(result)) ::DeleteFileW(temporary.c_str());
  return result;
}

}  // namespace

HRESULT ReplaceFileContents(const std::wstring& path, const std::function<bool(HANDLE file)>& write) {
  std::wstring temporary;
  if (!CreateTemporaryBeside(path, temporary)) return LastErrorResult();
  HRESULT result = S_OK;
  {
    CHandle file(::CreateFileW(temporary.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
      result = LastErrorResult();
    } else if (!write(file.Get()) || !::FlushFileBuffers(file.Get())) {
      result = LastErrorResult();
    }
  }
  return Finish(result, temporary, path);
}

HRESULT ReplaceFileContents(const std::wstring& path, const std::string& bytes) {
  return ReplaceFileContents(path, [&bytes](HANDLE file) {
    size_t offset = 0;
    while (offset < bytes.size()) {
      DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - offset, 1u << 30));
      DWORD written = 0;
      if (!::WriteFile(file, bytes.data() + offset, chunk, &written, nullptr) || written == 0) return false;
      offset += written;
    }
    return true;
  });
}

std::optional<std::string> ReadWholeFile(const std::wstring& path, size_t maxBytes) {
  CHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::nullopt;
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0 || static_cast<ULONGLONG>(size.QuadPart) > maxBytes)
    return std::nullopt;
  std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
  size_t offset = 0;
  while (offset < bytes.size()) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - offset, 1u << 30));
    DWORD read = 0;
    if (!::ReadFile(file.Get(), bytes.data() + offset, chunk, &read, nullptr) || read == 0) return std::nullopt;
    offset += read;
  }
  return bytes;
}

bool IsExistingFile(const std::wstring& path) {
  DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool IsExistingFolder(const std::wstring& path) {
  DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
