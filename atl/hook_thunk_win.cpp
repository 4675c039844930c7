#include "atl/hook_thunk_win.h"

#if defined(_M_IX86) || defined(__i386__)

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
  void* stub = ::HeapAlloc(heap, 0, HOOK_STUB_SIZE);
  if (stub == nullptr) {
    ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  HookStubBytes bytes = BuildHookStub(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(object)),
                                      static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(stub)),
                                      static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(target)));
  std::memcpy(stub, bytes.data(), bytes.size());
  ::FlushInstructionCache(::GetCurrentProcess(), stub, bytes.size());
  procedure_ = reinterpret_cast<HOOKPROC>(stub);
  return true;
}

void CHookThunk::Free() {
  if (procedure_ != nullptr) ::HeapFree(StubHeap(), 0, reinterpret_cast<void*>(procedure_));
  procedure_ = nullptr;
}

#else

#include <array>
#include <utility>

namespace {

// More browser windows than this on one process would be unusual; the next
// one fails to install its hook rather than sharing a slot.
constexpr int SLOT_COUNT = 256;

struct SlotBinding {
  void* object = nullptr;
  CHookThunk::Handler handler = nullptr;
};

std::array<SlotBinding, SLOT_COUNT>& Slots() {
  static std::array<SlotBinding, SLOT_COUNT> slots;
  return slots;
}

template <int N>
LRESULT CALLBACK SlotProcedure(int code, WPARAM wParam, LPARAM lParam) {
  const SlotBinding& binding = Slots()[N];
  if (binding.handler == nullptr) return ::CallNextHookEx(nullptr, code, wParam, lParam);
  return binding.handler(binding.object, code, wParam, lParam);
}

template <int... N>
constexpr std::array<HOOKPROC, sizeof...(N)> MakeProcedures(std::integer_sequence<int, N...>) {
  return {&SlotProcedure<N>...};
}

constexpr std::array<HOOKPROC, SLOT_COUNT> PROCEDURES = MakeProcedures(std::make_integer_sequence<int, SLOT_COUNT>());

}  // namespace

bool CHookThunk::InitSlot(void* object, Handler handler) {
  auto& slots = Slots();
  for (int i = 0; i < SLOT_COUNT; ++i) {
    if (slots[i].handler != nullptr) continue;
    slots[i] = SlotBinding{object, handler};
    slot_ = i;
    procedure_ = PROCEDURES[i];
    return true;
  }
  ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return false;
}

void CHookThunk::Free() {
  if (slot_ >= 0) Slots()[slot_] = SlotBinding{};
  slot_ = -1;
  procedure_ = nullptr;
}

#endif
