/*
 * Reads and writes whole files through Win32 handles; a write goes to "<path>.tmp", is flushed,
 * then renamed over the path.
 */
#include "whole_file_win.h"

#include <windows.h>

#include "atl/handle.h"

bool ReadWholeFile(const std::wstring& path, std::string& bytes) {
  CHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  // Cleared only once the file opened; a ReadFile failure part-way returns false with the bytes
  // read so far left in place.
  bytes.clear();
  char buffer[65536];
  for (;;) {
    DWORD read = 0;
    if (!::ReadFile(file.Get(), buffer, sizeof buffer, &read, nullptr)) return false;
    if (read == 0) return true;
    bytes.append(buffer, read);
  }
}

bool WriteWholeFile(const std::wstring& path, const std::string& bytes) {
  // CREATE_ALWAYS overwrites a .tmp left by an earlier failed write; if this write fails, the .tmp
  // stays behind and the path is untouched.
  const std::wstring temporary = path + L".tmp";
  {
    CHandle file(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                               nullptr));
    DWORD written = 0;
    // One WriteFile call must write every byte, checked against `written`, and the flush must
    // succeed before the rename is tried.
    if (!file || !::WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size() || !::FlushFileBuffers(file.Get()))
      return false;
  }
  return ::MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
