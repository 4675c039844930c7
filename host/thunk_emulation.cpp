#include "host/thunk_emulation.h"

namespace {

constexpr uint8_t STORE_TO_ESP_PLUS_4[] = {0xC7, 0x44, 0x24, 0x04};
constexpr uint8_t JUMP_RELATIVE = 0xE9;
constexpr size_t IMMEDIATE_OFFSET = 4;
constexpr size_t JUMP_OFFSET = 8;
constexpr size_t DISPLACEMENT_OFFSET = 9;

uint32_t LittleEndian32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

}  // namespace

bool IsWindowProcThunk(const uint8_t (&bytes)[THUNK_SIZE]) {
  for (size_t i = 0; i < sizeof STORE_TO_ESP_PLUS_4; ++i)
    if (bytes[i] != STORE_TO_ESP_PLUS_4[i]) return false;
  return bytes[JUMP_OFFSET] == JUMP_RELATIVE;
}

int32_t EmulateThunk(const FaultRecord& fault, X86Context& context, ThunkMemory& memory) {
  if (fault.exceptionCode != ACCESS_VIOLATION_CODE || fault.parameterCount < 2 ||
      fault.accessKind != ACCESS_KIND_EXECUTE)
    return HANDLER_CONTINUE_SEARCH;
  uint8_t bytes[THUNK_SIZE];
  if (!memory.Read(fault.address, bytes, THUNK_SIZE) || !IsWindowProcThunk(bytes)) return HANDLER_CONTINUE_SEARCH;

  uint32_t objectPointer = LittleEndian32(bytes + IMMEDIATE_OFFSET);
  uint32_t displacement = LittleEndian32(bytes + DISPLACEMENT_OFFSET);
  // Unsigned arithmetic wraps exactly as the processor's does.
  if (!memory.WriteUint32(context.esp + 4u, objectPointer)) return HANDLER_CONTINUE_SEARCH;
  context.eip = fault.address + static_cast<uint32_t>(THUNK_SIZE) + displacement;
  return HANDLER_CONTINUE_EXECUTION;
}
