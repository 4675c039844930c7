#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

// The 32-bit x86 stub that binds a hook procedure to one object:
//   B9 <object>     mov ecx, object
//   E9 <rel32>      jmp target   (relative to the end of the stub)
inline constexpr std::size_t HOOK_STUB_SIZE = 10;
using HookStubBytes = std::array<std::uint8_t, HOOK_STUB_SIZE>;

HookStubBytes BuildHookStub(std::uint32_t object, std::uint32_t stubAddress, std::uint32_t target);

// The x64 stub: the hook's three arguments move up one register and the
// object becomes the first, then a jump (not a call), so the target returns
// straight to Windows and no unwind data is needed for the stub.
//   4D 89 C1         mov r9, r8
//   49 89 D0         mov r8, rdx
//   48 89 CA         mov rdx, rcx
//   48 B9 <object>   mov rcx, object
//   48 B8 <target>   mov rax, target
//   FF E0            jmp rax
inline constexpr std::size_t HOOK_STUB64_SIZE = 31;
using HookStub64Bytes = std::array<std::uint8_t, HOOK_STUB64_SIZE>;

HookStub64Bytes BuildHookStub64(std::uint64_t object, std::uint64_t target);
