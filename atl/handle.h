#pragma once
#include <windows.h>

#include "atl/unique_resource.h"

struct KernelHandleTraits {
  using Type = HANDLE;
  static HANDLE Invalid() { return nullptr; }
  static bool IsValid(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
  static void Close(HANDLE handle) { ::CloseHandle(handle); }
};

// Owns a kernel handle (event, thread, file, process). Both null and
// INVALID_HANDLE_VALUE count as no handle.
using CHandle = CUniqueResource<KernelHandleTraits>;

struct FindHandleTraits {
  using Type = HANDLE;
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
  static bool IsValid(HANDLE handle) { return handle != INVALID_HANDLE_VALUE; }
  static void Close(HANDLE handle) { ::FindClose(handle); }
};

// Owns a directory search started by FindFirstFileExW.
using CFindHandle = CUniqueResource<FindHandleTraits>;

struct HookHandleTraits {
  using Type = HHOOK;
  static HHOOK Invalid() { return nullptr; }
  static bool IsValid(HHOOK hook) { return hook != nullptr; }
  static void Close(HHOOK hook) { ::UnhookWindowsHookEx(hook); }
};

// Owns a hook set with SetWindowsHookExW.
using CHookHandle = CUniqueResource<HookHandleTraits>;

struct WindowDcTraits {
  struct Type {
    HWND window;
    HDC dc;
  };
  static Type Invalid() { return {nullptr, nullptr}; }
  static bool IsValid(const Type& value) { return value.dc != nullptr; }
  static void Close(const Type& value) { ::ReleaseDC(value.window, value.dc); }
};

// The device context of a window's client area, or of the screen for a null
// window (GetDC).
class CWindowDC : public CUniqueResource<WindowDcTraits> {
 public:
  explicit CWindowDC(HWND window) : CUniqueResource(WindowDcTraits::Type{window, ::GetDC(window)}) {}
  HDC Get() const { return CUniqueResource::Get().dc; }
};
