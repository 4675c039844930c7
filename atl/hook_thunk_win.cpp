#include "atl/hook_thunk_win.h"

#include <cstdint>
#include <cstring>

#include "atl/hook_stub.h"

namespace {

// One executable heap for all stubs of the process.
HANDLE StubHeap() {
  static HANDLE heap = ::HeapCreate(HEAP_CREATE_ENABLE_EXECUTE, 0, 0);
  return heap;
}

}  // namespace

bool CHookThunk::InitStub(void* object, void* target) {
  HANDLE heap = StubHeap();
  if (heap == nullptr) return false;
#if defined(_M_IX86) || defined(__i386__)
  const std::size_t size = HOOK_STUB_SIZE;
#else
  const std::size_t size = HOOK_STUB64_SIZE;
#endif
  void* stub = ::HeapAlloc(heap, 0, size);
  if (stub == nullptr) {
    ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
#if defined(_M_IX86) || defined(__i386__)
  HookStubBytes bytes = BuildHookStub(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(object)),
                                      static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(stub)),
                                      static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(target)));
#else
  HookStub64Bytes bytes = BuildHookStub64(reinterpret_cast<std::uintptr_t>(object), reinterpret_cast<std::uintptr_t>(target));
#endif
  std::memcpy(stub, bytes.data(), bytes.size());
  ::FlushInstructionCache(::GetCurrentProcess(), stub, bytes.size());
  procedure_ = reinterpret_cast<HOOKPROC>(stub);
  return true;
}

void CHookThunk::Free() {
  if (procedure_ != nullptr) ::HeapFree(StubHeap(), 0, reinterpret_cast<void*>(procedure_));
  procedure_ = nullptr;
}
