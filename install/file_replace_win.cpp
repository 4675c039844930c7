#include "install/file_replace_win.h"

#include <algorithm>

#include "atl/handle.h"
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

// Windows XP has no CompareStringOrdinal: both sides are upper-cased with
// the invariant locale's plain case table instead, which keeps each unit.
std::wstring UpperCaseInvariant(const std::wstring& text) {
  std::wstring upper(text);
  int length = static_cast<int>(text.size());
  if (length > 0 && ::LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, text.data(), length, upper.data(), length) != length)
    return text;
  return upper;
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

HRESULT ErrorResult(DWORD error) {
  HRESULT result = HRESULT_FROM_WIN32(error);
  return result < 0 ? result : E_FAIL;
}

HRESULT LastErrorResult() { return ErrorResult(::GetLastError()); }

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

HRESULT ReplaceFileWithCopy(const std::wstring& path, const std::wstring& source) {
  std::wstring temporary;
  if (!CreateTemporaryBeside(path, temporary)) return LastErrorResult();
  HRESULT result = ::CopyFileW(source.c_str(), temporary.c_str(), FALSE) ? S_OK : LastErrorResult();
  return Finish(result, temporary, path);
}

bool IsExistingFile(const std::wstring& path) {
  DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool IsExistingFolder(const std::wstring& path) {
  DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsSamePath(const std::wstring& a, const std::wstring& b) {
  return a.size() == b.size() && UpperCaseInvariant(a) == UpperCaseInvariant(b);
}
