// Hook procedures bound to objects through generated stubs in executable
// memory. Windows calls the procedure as a plain __stdcall HOOKPROC and it
// must reach its own object.
#include "atl/hook_thunk_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <vector>

#include "tests/windows/stdcall_probe.h"

namespace {

struct Receiver {
  int id = 0;
  int calls = 0;
  int code = -1;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  UINT peekedMessage = 0;  // the message a WH_GETMESSAGE hook saw
};

LRESULT Record(void* object, int code, WPARAM wParam, LPARAM lParam) {
  auto* receiver = static_cast<Receiver*>(object);
  ++receiver->calls;
  receiver->code = code;
  receiver->wParam = wParam;
  receiver->lParam = lParam;
  return 1000 + receiver->id;
}

LRESULT RecordMessage(void* object, int code, WPARAM wParam, LPARAM lParam) {
  auto* receiver = static_cast<Receiver*>(object);
  if (code == HC_ACTION && lParam != 0) receiver->peekedMessage = reinterpret_cast<const MSG*>(lParam)->message;
  ++receiver->calls;
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST(HookThunk, EachProcedureReachesItsOwnObjectCalledAsWindowsCallsIt) {
  Receiver first{1}, second{2};
  CHookThunk firstThunk, secondThunk;
  ASSERT_TRUE(firstThunk.Init<Record>(&first));
  ASSERT_TRUE(secondThunk.Init<Record>(&second));
  ASSERT_NE(firstThunk.Procedure(), secondThunk.Procedure());

  StdcallOutcome outcome = CallStdcall(reinterpret_cast<const void*>(secondThunk.Procedure()), {3, 0x1234, 0x5678});
  EXPECT_EQ(outcome.stackMoved, 0) << "a hook procedure removes its three arguments";
  EXPECT_EQ(outcome.result, 1002u);
  EXPECT_EQ(second.calls, 1);
  EXPECT_EQ(second.code, 3);
  EXPECT_EQ(second.wParam, 0x1234u);
  EXPECT_EQ(second.lParam, 0x5678);
  EXPECT_EQ(first.calls, 0);

  outcome = CallStdcall(reinterpret_cast<const void*>(firstThunk.Procedure()), {0, 7, 9});
  EXPECT_EQ(outcome.stackMoved, 0);
  EXPECT_EQ(outcome.result, 1001u);
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(second.calls, 1);
}

// Executable and read-only: code that can be rewritten where it runs is
// what an attacker's write would aim at.
TEST(HookThunk, TheStubLiesInExecutableReadOnlyMemoryAndLoadsItsObject) {
  Receiver receiver{5};
  CHookThunk thunk;
  ASSERT_TRUE(thunk.Init<Record>(&receiver));
  MEMORY_BASIC_INFORMATION memory = {};
  ASSERT_NE(::VirtualQuery(reinterpret_cast<void*>(thunk.Procedure()), &memory, sizeof memory), 0u);
  EXPECT_EQ(memory.Protect, static_cast<DWORD>(PAGE_EXECUTE_READ)) << "protection 0x" << std::hex << memory.Protect;
  const auto* code = reinterpret_cast<const uint8_t*>(thunk.Procedure());
#if defined(__i386__)
  EXPECT_EQ(code[0], 0xB9);  // mov ecx, object
  EXPECT_EQ(*reinterpret_cast<void* const*>(code + 1), &receiver);
  EXPECT_EQ(code[5], 0xE9);  // jmp
#else
  EXPECT_EQ(code[9], 0x48);  // mov rcx, object
  EXPECT_EQ(code[10], 0xB9);
  void* loaded = nullptr;
  std::memcpy(&loaded, code + 11, sizeof loaded);
  EXPECT_EQ(loaded, &receiver);
#endif
}

// A browser window per tab, and tabs are kept for the whole session: no
// fixed table may run out.
TEST(HookThunk, ThousandsOfBoundThunksEachReachTheirOwnObject) {
  const int count = 3000;
  std::vector<Receiver> receivers(count);
  std::vector<CHookThunk> thunks(count);
  for (int i = 0; i < count; ++i) {
    receivers[i].id = i;
    ASSERT_TRUE(thunks[i].Init<Record>(&receivers[i])) << "thunk " << i;
  }
  for (int i = count - 1; i >= 0; i -= 7) {
    StdcallOutcome outcome = CallStdcall(reinterpret_cast<const void*>(thunks[i].Procedure()), {0, WPARAM(i), 0});
    ASSERT_EQ(outcome.stackMoved, 0);
    ASSERT_EQ(outcome.result, 1000u + i);
    ASSERT_EQ(receivers[i].calls, 1);
    ASSERT_EQ(receivers[i].wParam, WPARAM(i));
  }
}

TEST(HookThunk, AThreadHookInstalledWithTheProcedureSeesTheThreadsMessages) {
  Receiver receiver{3};
  CHookThunk thunk;
  ASSERT_TRUE(thunk.Init<RecordMessage>(&receiver));
  HHOOK hook = ::SetWindowsHookExW(WH_GETMESSAGE, thunk.Procedure(), nullptr, ::GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  const UINT probe = WM_APP + 77;
  ASSERT_TRUE(::PostThreadMessageW(::GetCurrentThreadId(), probe, 1, 2));
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) && message.message != probe) {
  }
  ::UnhookWindowsHookEx(hook);
  EXPECT_EQ(message.message, probe);
  EXPECT_GE(receiver.calls, 1);
  EXPECT_EQ(receiver.peekedMessage, probe);
}

TEST(HookThunk, AFreedThunkHasNoProcedureAndCanBeBoundAgain) {
  Receiver receiver{4};
  CHookThunk thunk;
  ASSERT_TRUE(thunk.Init<Record>(&receiver));
  void* stub = reinterpret_cast<void*>(thunk.Procedure());
  thunk.Free();
  EXPECT_EQ(thunk.Procedure(), nullptr);
  MEMORY_BASIC_INFORMATION memory = {};
  ASSERT_NE(::VirtualQuery(stub, &memory, sizeof memory), 0u);
  EXPECT_EQ(memory.State, static_cast<DWORD>(MEM_FREE)) << "the stub's memory is released";
  ASSERT_TRUE(thunk.Init<Record>(&receiver));
  EXPECT_EQ(CallStdcall(reinterpret_cast<const void*>(thunk.Procedure()), {0, 0, 0}).result, 1004u);
}

}  // namespace
