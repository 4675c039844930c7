#pragma once
#include <cstddef>
#include <cstdint>

// Emulation of 32-bit x86 window-procedure thunks whose execution DEP
// refused. A thunk is 13 bytes:
//   C7 44 24 04 imm32    mov dword ptr [esp+4], imm32  (the object pointer)
//   E9 rel32             jmp rel32, counted from the end of the thunk
// Everything here works on plain values so that it builds and is tested
// apart from the platform.

inline constexpr uint32_t ACCESS_VIOLATION_CODE = 0xC0000005u;
inline constexpr uint32_t ACCESS_KIND_EXECUTE = 8;
inline constexpr size_t THUNK_SIZE = 13;

inline constexpr int32_t HANDLER_CONTINUE_EXECUTION = -1;
inline constexpr int32_t HANDLER_CONTINUE_SEARCH = 0;

// The parts of an exception record the emulation looks at.
struct FaultRecord {
  uint32_t exceptionCode = 0;
  uint32_t parameterCount = 0;
  uint32_t accessKind = 0;  // first parameter of an access violation
  uint32_t address = 0;     // second parameter: the address refused
};

// The registers of a 32-bit x86 thread context the emulation touches.
struct X86Context {
  uint32_t esp = 0;
  uint32_t eip = 0;
};

// The faulting thread's memory. Neither operation may fault: each reports
// false, having touched nothing, when some byte is not accessible.
class ThunkMemory {
 public:
  virtual ~ThunkMemory() = default;
  virtual bool Read(uint32_t address, uint8_t* out, size_t size) = 0;
  virtual bool WriteUint32(uint32_t address, uint32_t value) = 0;
};

// True when the 13 bytes are a window-procedure thunk (the immediate and the
// displacement may be anything).
bool IsWindowProcThunk(const uint8_t (&bytes)[THUNK_SIZE]);

// Performs the thunk's effect when the fault is a refused instruction fetch
// at a readable thunk: the immediate goes into the stack slot at esp + 4 and
// eip moves to the jump target. Returns HANDLER_CONTINUE_EXECUTION then, and
// HANDLER_CONTINUE_SEARCH, with context and memory untouched, otherwise.
int32_t EmulateThunk(const FaultRecord& fault, X86Context& context, ThunkMemory& memory);
