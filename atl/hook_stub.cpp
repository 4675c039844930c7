/*
 * Fills the byte arrays of the 32-bit and x64 hook stubs laid out in hook_stub.h, writing the
 * object and target into their operand slots.
 */
#include "atl/hook_stub.h"

namespace {

template <typename Bytes, typename Value>
void PutLittleEndian(Bytes& bytes, std::size_t at, Value value) {
  // Little-endian order: 0x12345678 written at offset 1 gives 78 56 34 12 in bytes 1 to 4.
  for (std::size_t i = 0; i < sizeof(Value); ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

HookStubBytes BuildHookStub(std::uint32_t object, std::uint32_t stubAddress, std::uint32_t target) {
  HookStubBytes bytes{};
  bytes[0] = 0xB9;
  PutLittleEndian(bytes, 1, object);
  // The jump's rel32 at offset 6 counts from the end of the stub, so a stub at 0x1000 with a
  // target at 0x2000 gives 0x2000 - 0x100A = 0xFF6.
  bytes[5] = 0xE9;
  // Wrapping arithmetic: the jump reaches any target in the 32-bit space.
  PutLittleEndian(bytes, 6, target - (stubAddress + static_cast<std::uint32_t>(HOOK_STUB_SIZE)));
  return bytes;
}

HookStub64Bytes BuildHookStub64(std::uint64_t object, std::uint64_t target) {
  // The object fills bytes 11 to 18 and the target fills bytes 21 to 28.
  HookStub64Bytes bytes = {0x4D, 0x89, 0xC1, 0x49, 0x89, 0xD0, 0x48, 0x89, 0xCA, 0x48, 0xB9};
  PutLittleEndian(bytes, 11, object);
  bytes[19] = 0x48;
  bytes[20] = 0xB8;
  PutLittleEndian(bytes, 21, target);
  bytes[29] = 0xFF;
  bytes[30] = 0xE0;
  return bytes;
}
