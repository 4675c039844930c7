#include "atl/subclass_win.h"

#include "atl/library.h"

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
    found.setSubclass = FindExport<SetWindowSubclassFunction>(library, "SetWindowSubclass");
    found.removeSubclass = FindExport<RemoveWindowSubclassFunction>(library, "RemoveWindowSubclass");
    found.defSubclass = FindExport<DefSubclassProcFunction>(library, "DefSubclassProc");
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
