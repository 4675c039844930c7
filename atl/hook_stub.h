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
