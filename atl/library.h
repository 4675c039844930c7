#pragma once
#include <windows.h>

#include <string>

#include "atl/unique_resource.h"

// A DLL of the system folder, loaded by its full path, so that a file of the
// same name beside the executable or in the current folder (a downloads
// folder, where a web page can save one) is never taken instead. Its own
// dependencies are looked for in the system folder first. Null when it
// cannot be loaded (dwmapi.dll does not exist before Vista).
inline HMODULE LoadSystemLibrary(const wchar_t* name) {
  wchar_t folder[MAX_PATH];
  UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return nullptr;
  std::wstring path(folder, length);
  path += L'\\';
  path += name;
  return ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// An exported function of a loaded module, or null when it is missing.
template <typename Function>
Function FindExport(HMODULE module, const char* name) {
  if (module == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

struct LibraryTraits {
  using Type = HMODULE;
  static HMODULE Invalid() { return nullptr; }
  static bool IsValid(HMODULE module) { return module != nullptr; }
  static void Close(HMODULE module) { ::FreeLibrary(module); }
};

// A DLL of the system folder (LoadSystemLibrary), freed once.
class CLibrary : public CUniqueResource<LibraryTraits> {
 public:
  explicit CLibrary(const wchar_t* systemName) : CUniqueResource(LoadSystemLibrary(systemName)) {}
  // The exported function, or null when the library or the export is missing.
  template <typename Function>
  Function Find(const char* name) const {
    return FindExport<Function>(Get(), name);
  }
};
