// The 32-bit glue of the thunk emulation: the handler reads a real exception
// record and thread context and works on this process's memory.
#include "host/thunk_handler_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

#include "tests/windows/stdcall_probe.h"

namespace {

#if defined(__i386__)

// A window-procedure thunk: mov dword ptr [esp+4], imm32; jmp rel32.
struct Thunk {
  // Layout: a 4-byte store opcode prefix, the immediate at offsets 4 to 7, the jump opcode at
  // offset 8, and the displacement at offsets 9 to 12.
  uint8_t bytes[13];
  Thunk(uint32_t immediate, int32_t displacement) {
    const uint8_t head[4] = {0xC7, 0x44, 0x24, 0x04};
    std::memcpy(bytes, head, 4);
    std::memcpy(bytes + 4, &immediate, 4);
    bytes[8] = 0xE9;
    // The displacement counts from the end of the 13 bytes. With -64 the jump target is bytes + 13
    // - 64, that is, bytes - 51.
    std::memcpy(bytes + 9, &displacement, 4);
  }
};

// A hand-built exception as a vectored handler receives it, with pointers linking the record and
// the context.
struct Fault {
  EXCEPTION_RECORD record = {};
  CONTEXT context = {};
  EXCEPTION_POINTERS pointers = {&record, &context};
  Fault(DWORD code, ULONG_PTR accessKind, const void* address, const uint32_t* stack) {
    record.ExceptionCode = code;
    record.ExceptionAddress = const_cast<void*>(address);
    // The two access-violation parameters are the access kind and the faulting address. The cases
    // use 0 for a read, 1 for a write, and 8 for execution.
    record.NumberParameters = 2;
    record.ExceptionInformation[0] = accessKind;
    record.ExceptionInformation[1] = reinterpret_cast<ULONG_PTR>(address);
    context.ContextFlags = CONTEXT_CONTROL;
    context.Eip = static_cast<DWORD>(reinterpret_cast<uintptr_t>(address));
    // Esp points at stack, so stack[0] is the return-address slot and stack[1] is the first
    // argument at esp+4.
    context.Esp = static_cast<DWORD>(reinterpret_cast<uintptr_t>(stack));
  }
};

TEST(ThunkHandler, PerformsARefusedThunkOnTheThreadsContextAndStack) {
  Thunk thunk(0x11223344, -64);
  uint32_t stack[3] = {0xAAAAAAAA, 0xBBBBBBBB, 0xCCCCCCCC};
  Fault fault(EXCEPTION_ACCESS_VIOLATION, 8, thunk.bytes, stack);
  // Called as the system calls a vectored handler.
  StdcallOutcome outcome = CallStdcall(reinterpret_cast<const void*>(&ThunkEmulationHandler), {Word(&fault.pointers)});
  EXPECT_EQ(outcome.stackMoved, 0);
  EXPECT_EQ(static_cast<LONG>(outcome.result), EXCEPTION_CONTINUE_EXECUTION);
  // Only the slot at esp+4 changes, receiving the thunk's immediate.
  EXPECT_EQ(stack[0], 0xAAAAAAAAu);
  EXPECT_EQ(stack[1], 0x11223344u) << "the object replaces the first argument";
  EXPECT_EQ(stack[2], 0xCCCCCCCCu);
  EXPECT_EQ(fault.context.Esp, reinterpret_cast<uintptr_t>(stack));
  // Eip moves to the jump target while Esp stays put, as if the thunk had run.
  EXPECT_EQ(fault.context.Eip, reinterpret_cast<uintptr_t>(thunk.bytes) + 13 - 64);
}

TEST(ThunkHandler, PassesOnWhatIsNoRefusedThunk) {
  SYSTEM_INFO info;
  ::GetSystemInfo(&info);
  // A page with no access makes the handler's read of the faulting instruction fail, and it must
  // cope without faulting.
  void* noAccess = ::VirtualAlloc(nullptr, info.dwPageSize, MEM_COMMIT | MEM_RESERVE, PAGE_NOACCESS);
  ASSERT_NE(noAccess, nullptr);
  Thunk thunk(0x11223344, -64);
  Thunk otherSlot(0x11223344, -64);
  // Offset 3 is the store's stack offset, so the bytes no longer match the expected thunk.
  otherSlot.bytes[3] = 0x08;  // a store to esp + 8
  uint32_t stack[3] = {1, 2, 3};
  const struct {
    const char* what;
    DWORD code;
    ULONG_PTR accessKind;
    const void* address;
  } cases[] = {
      {"a read violation", EXCEPTION_ACCESS_VIOLATION, 0, thunk.bytes},
      {"a write violation", EXCEPTION_ACCESS_VIOLATION, 1, thunk.bytes},
      {"another exception", EXCEPTION_ILLEGAL_INSTRUCTION, 8, thunk.bytes},
      {"other code", EXCEPTION_ACCESS_VIOLATION, 8, otherSlot.bytes},
      {"an unreadable address", EXCEPTION_ACCESS_VIOLATION, 8, noAccess},
  };
  for (const auto& c : cases) {
    Fault fault(c.code, c.accessKind, c.address, stack);
    CONTEXT before = fault.context;
    // Each case must be passed on, with the context byte for byte unchanged and the stack
    // untouched.
    EXPECT_EQ(ThunkEmulationHandler(&fault.pointers), EXCEPTION_CONTINUE_SEARCH) << c.what;
    EXPECT_EQ(std::memcmp(&before, &fault.context, sizeof before), 0) << c.what;
    EXPECT_EQ(stack[1], 2u) << c.what;
  }
  ::VirtualFree(noAccess, 0, MEM_RELEASE);
}

#else

// The same test name is reported as skipped on other builds.
TEST(ThunkHandler, PerformsARefusedThunkOnTheThreadsContextAndStack) {
  GTEST_SKIP() << "window-procedure thunks exist on 32-bit x86 only";
}

#endif

}  // namespace
