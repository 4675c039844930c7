#include "host/process_memory_win.h"

#include <windows.h>

#include <cstring>

namespace {

bool IsReadable(DWORD protect) {
  switch (protect & 0xFF) {
    case PAGE_READONLY:
    case PAGE_READWRITE:
    case PAGE_WRITECOPY:
    case PAGE_EXECUTE_READ:
    case PAGE_EXECUTE_READWRITE:
    case PAGE_EXECUTE_WRITECOPY:
      return true;
    default:
      return false;
  }
}

bool IsWritable(DWORD protect) {
  switch (protect & 0xFF) {
    case PAGE_READWRITE:
    case PAGE_WRITECOPY:
    case PAGE_EXECUTE_READWRITE:
    case PAGE_EXECUTE_WRITECOPY:
      return true;
    default:
      return false;
  }
}

// True when every byte of [address, address + size) lies in committed
// memory whose protection passes `allowed` and that is not a guard page.
bool RangeIs(uintptr_t address, size_t size, bool (*allowed)(DWORD)) {
  if (size == 0) return true;
  uintptr_t last = address + (size - 1);
  if (last < address) return false;  // the range wraps around the address space
  uintptr_t next = address;
  for (;;) {
    MEMORY_BASIC_INFORMATION region;
    if (::VirtualQuery(reinterpret_cast<const void*>(next), &region, sizeof region) != sizeof region) return false;
    if (region.State != MEM_COMMIT || (region.Protect & (PAGE_GUARD | PAGE_NOACCESS)) != 0 ||
        !allowed(region.Protect))
      return false;
    uintptr_t regionEnd = reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize;
    if (regionEnd == 0 || regionEnd > last) return true;  // 0: the region reaches the top of the address space
    next = regionEnd;
  }
}

}  // namespace

bool ReadOwnMemory(uintptr_t address, void* out, size_t size) {
  if (!RangeIs(address, size, IsReadable)) return false;
  // Another thread may change the pages after the query; the copy through
  // the system fails instead of faulting then.
  SIZE_T copied = 0;
  return ::ReadProcessMemory(::GetCurrentProcess(), reinterpret_cast<const void*>(address), out, size, &copied) &&
         copied == size;
}

bool WriteOwnMemory32(uintptr_t address, uint32_t value) {
  if (!RangeIs(address, sizeof value, IsWritable)) return false;
  std::memcpy(reinterpret_cast<void*>(address), &value, sizeof value);
  return true;
}
