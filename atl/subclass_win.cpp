#include "atl/subclass_win.h"

namespace {

using SetWindowSubclassFunction = BOOL(WINAPI*)(HWND, SUBCLASSPROC, UINT_PTR, DWORD_PTR);
using RemoveWindowSubclassFunction = BOOL(WINAPI*)(HWND, SUBCLASSPROC, UINT_PTR);
using DefSubclassProcFunction = LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM);

struct CommonControls {
  SetWindowSubclassFunction setSubclass = nullptr;
  RemoveWindowSubclassFunction removeSubclass = nullptr;
  DefSubclassProcFunction defSubclass = nullptr;
};

// Loaded once and kept for the life of the process: subclassed windows call
// into it until they are destroyed.
const CommonControls& Functions() {
  static const CommonControls functions = [] {
    CommonControls found;
    HMODULE library = ::LoadLibraryW(L"comctl32.dll");
    if (library == nullptr) return found;
    found.setSubclass = reinterpret_cast<SetWindowSubclassFunction>(
        reinterpret_cast<void*>(::GetProcAddress(library, "SetWindowSubclass")));
    found.removeSubclass = reinterpret_cast<RemoveWindowSubclassFunction>(
        reinterpret_cast<void*>(::GetProcAddress(library, "RemoveWindowSubclass")));
    found.defSubclass = reinterpret_cast<DefSubclassProcFunction>(
        reinterpret_cast<void*>(::GetProcAddress(library, "DefSubclassProc")));
    return found;
  }();
  return functions;
}

}  // namespace

BOOL SetSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id, DWORD_PTR data) {
  const CommonControls& functions = Functions();
  if (functions.setSubclass == nullptr || functions.defSubclass == nullptr) return FALSE;
  return functions.setSubclass(window, procedure, id, data);
}

BOOL RemoveSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id) {
  const CommonControls& functions = Functions();
  return functions.removeSubclass != nullptr && functions.removeSubclass(window, procedure, id);
}

LRESULT DefSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Only reached through a subclass that SetSubclass installed, so the
  // function was found.
  return Functions().defSubclass(window, message, wParam, lParam);
}
