/*
 * Owns a FindFirstFileExW search handle and closes it once, either through Close or in the
 * destructor; copying is deleted so that two owners never close one search.
 */
#pragma once
#include <windows.h>

#include <utility>

// Owns a directory search started by FindFirstFileExW and closes it once.
class CFindHandle {
 public:
  CFindHandle() = default;
  explicit CFindHandle(HANDLE handle) : handle_(handle) {}
  ~CFindHandle() { Close(); }
  CFindHandle(const CFindHandle&) = delete;
  CFindHandle& operator=(const CFindHandle&) = delete;

  HANDLE Get() const { return handle_; }
  bool IsValid() const { return handle_ != INVALID_HANDLE_VALUE; }
  void Close() {
    // std::exchange marks the handle closed before FindClose, so a later Close does nothing.
    if (IsValid()) ::FindClose(std::exchange(handle_, INVALID_HANDLE_VALUE));
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};
