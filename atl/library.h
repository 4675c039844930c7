#pragma once
#include <windows.h>

// An exported function of a loaded module, or null when it is missing.
template <typename Function>
Function FindExport(HMODULE module, const char* name) {
  if (module == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

// A DLL loaded with LoadLibraryW and freed once.
class CLibrary {
 public:
  explicit CLibrary(const wchar_t* name) : module_(::LoadLibraryW(name)) {}
  ~CLibrary() {
    if (module_ != nullptr) ::FreeLibrary(module_);
  }
  CLibrary(const CLibrary&) = delete;
  CLibrary& operator=(const CLibrary&) = delete;

  explicit operator bool() const { return module_ != nullptr; }
  // The exported function, or null when the library or the export is missing.
  template <typename Function>
  Function Find(const char* name) const {
    return FindExport<Function>(module_, name);
  }

 private:
  HMODULE module_;
};
