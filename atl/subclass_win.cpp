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

// Common controls before version 6 (what Windows XP loads for a program
// without a manifest) export these by ordinal only.
template <typename Function>
Function FindSubclassFunction(HMODULE library, const char* name, WORD ordinal) {
  auto function = FindExport<Function>(library, name);
  return function != nullptr ? function : FindExport<Function>(library, MAKEINTRESOURCEA(ordinal));
}

// Loaded once and kept for the life of the process: subclassed windows call
// into it until they are destroyed.
const CommonControls& Functions() {
  static const CommonControls functions = [] {
    CommonControls found;
    HMODULE library = LoadSystemLibrary(L"comctl32.dll");
    found.setSubclass = FindSubclassFunction<SetWindowSubclassFunction>(library, "SetWindowSubclass", 410);
    found.removeSubclass = FindSubclassFunction<RemoveWindowSubclassFunction>(library, "RemoveWindowSubclass", 412);
    found.defSubclass = FindSubclassFunction<DefSubclassProcFunction>(library, "DefSubclassProc", 413);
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
