#include "atl/hook_thunk_win.h"

#include <cstdint>
#include <cstring>

#include "atl/hook_stub.h"

namespace {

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

// Each stub gets pages of its own, written while they are only writable and
// then made executable and read-only: no stub is ever in memory that is
// writable and executable at once. A page per bound object is little: one
// per browser window.
bool CHookThunk::InitStub(void* object, void* target) {
  void* stub = ::VirtualAlloc(nullptr, STUB_SIZE, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (stub == nullptr) return false;
  const auto bytes = StubBytes(object, stub, target);
  std::memcpy(stub, bytes.data(), bytes.size());
  DWORD previous = 0;
  if (!::VirtualProtect(stub, bytes.size(), PAGE_EXECUTE_READ, &previous)) {
    DWORD error = ::GetLastError();
    ::VirtualFree(stub, 0, MEM_RELEASE);
    ::SetLastError(error);
    return false;
  }
  ::FlushInstructionCache(::GetCurrentProcess(), stub, bytes.size());
  procedure_ = reinterpret_cast<HOOKPROC>(stub);
  return true;
}

void CHookThunk::Free() {
  if (procedure_ != nullptr) ::VirtualFree(reinterpret_cast<void*>(procedure_), 0, MEM_RELEASE);
  procedure_ = nullptr;
}
