#include "atl/hook_stub.h"

namespace {

void PutLittleEndian(HookStubBytes& bytes, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

HookStubBytes BuildHookStub(std::uint32_t object, std::uint32_t stubAddress, std::uint32_t target) {
  HookStubBytes bytes{};
  bytes[0] = 0xB9;
  PutLittleEndian(bytes, 1, object);
  bytes[5] = 0xE9;
  // Wrapping arithmetic: the jump reaches any target in the 32-bit space.
  PutLittleEndian(bytes, 6, target - (stubAddress + static_cast<std::uint32_t>(HOOK_STUB_SIZE)));
  return bytes;
}
