#pragma once
#include <windows.h>

#include "atl/unique_resource.h"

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

// A DLL loaded with LoadLibraryW and freed once.
class CLibrary : public CUniqueResource<LibraryTraits> {
 public:
  explicit CLibrary(const wchar_t* name) : CUniqueResource(::LoadLibraryW(name)) {}
  // The exported function, or null when the library or the export is missing.
  template <typename Function>
  Function Find(const char* name) const {
    return FindExport<Function>(Get(), name);
  }
};
