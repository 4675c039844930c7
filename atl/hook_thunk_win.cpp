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

// The stub of this build's width, for a stub placed at `stub` (the 32-bit
// jump is relative to it).
#if defined(_M_IX86) || defined(__i386__)
constexpr std::size_t STUB_SIZE = HOOK_STUB_SIZE;
HookStubBytes StubBytes(void* object, void* stub, void* target) {
  return BuildHookStub(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(object)),
                       static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(stub)),
                       static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(target)));
}
#else
constexpr std::size_t STUB_SIZE = HOOK_STUB64_SIZE;
HookStub64Bytes StubBytes(void* object, void*, void* target) {
  return BuildHookStub64(reinterpret_cast<std::uintptr_t>(object), reinterpret_cast<std::uintptr_t>(target));
}
#endif

}  // namespace

bool CHookThunk::InitStub(void* object, void* target) {
  HANDLE heap = StubHeap();
  if (heap == nullptr) return false;
  void* stub = ::HeapAlloc(heap, 0, STUB_SIZE);
  if (stub == nullptr) {
    ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  const auto bytes = StubBytes(object, stub, target);
  std::memcpy(stub, bytes.data(), bytes.size());
  ::FlushInstructionCache(::GetCurrentProcess(), stub, bytes.size());
  procedure_ = reinterpret_cast<HOOKPROC>(stub);
  return true;
}

void CHookThunk::Free() {
  if (procedure_ != nullptr) ::HeapFree(StubHeap(), 0, reinterpret_cast<void*>(procedure_));
  procedure_ = nullptr;
}
