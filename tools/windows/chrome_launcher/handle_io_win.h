#pragma once
#include <windows.h>

// Whole transfers on a synchronous handle: each call repeats ReadFile or
// WriteFile until every byte has gone, and fails at the end of the stream.
inline bool ReadExactly(HANDLE handle, void* buffer, DWORD size) {
  auto* at = static_cast<char*>(buffer);
  while (size > 0) {
    DWORD got = 0;
    if (!::ReadFile(handle, at, size, &got, nullptr) || got == 0) return false;
    at += got;
    size -= got;
  }
  return true;
}

inline bool WriteExactly(HANDLE handle, const void* data, DWORD size) {
  auto* at = static_cast<const char*>(data);
  while (size > 0) {
    DWORD written = 0;
    if (!::WriteFile(handle, at, size, &written, nullptr) || written == 0) return false;
    at += written;
    size -= written;
  }
  return true;
}
