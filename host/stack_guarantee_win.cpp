#include "host/stack_guarantee_win.h"

#include <windows.h>

#include "atl/library.h"

namespace {

// Enough for the filter and the dump writer, which walks every thread's stack.
constexpr ULONG OVERFLOW_HANDLING_STACK = 64 * 1024;

}  // namespace

bool ReserveStackForOverflowHandling() {
  // Looked up at run time: Windows XP (32-bit) does not have it.
  using SetThreadStackGuaranteeFunction = BOOL(WINAPI*)(ULONG*);
  auto reserve = FindExport<SetThreadStackGuaranteeFunction>(::GetModuleHandleW(L"kernel32.dll"),
                                                              "SetThreadStackGuarantee");
  if (reserve == nullptr) return false;
  ULONG size = OVERFLOW_HANDLING_STACK;
  return reserve(&size) != FALSE;
}
