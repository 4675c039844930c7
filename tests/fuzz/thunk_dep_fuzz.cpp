// Thunk emulation over a random fault and a random memory image, and the DEP
// decision: the emulation acts only on a refused fetch at a readable thunk,
// then does exactly what the thunk would; otherwise it touches nothing.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <vector>

#include "host/dep_decision.h"
#include "host/thunk_emulation.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// Readable bytes from `base`; one writable 32-bit slot at `slot`.
class ImageMemory : public ThunkMemory {
 public:
  ImageMemory(uint32_t base, std::vector<uint8_t> bytes, uint32_t slot) : base_(base), bytes_(std::move(bytes)), slot_(slot) {}
  bool Read(uint32_t address, uint8_t* out, size_t size) override {
    uint64_t offset = uint64_t{address} - base_;
    if (address < base_ || offset + size > bytes_.size()) return false;
    std::memcpy(out, bytes_.data() + offset, size);
    return true;
  }
  bool WriteUint32(uint32_t address, uint32_t value) override {
    if (address != slot_) return false;
    writes.push_back(value);
    return true;
  }
  std::vector<uint32_t> writes;

 private:
  uint32_t base_;
  std::vector<uint8_t> bytes_;
  uint32_t slot_;
};

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  uint32_t policy = input.ConsumeIntegralInRange<uint32_t>(0, 5);
  bool permanent = input.ConsumeBool(), enableDep = input.ConsumeBool(), enableAtlDep = input.ConsumeBool();
  DepAction action = DecideDepAction(policy, permanent, enableDep, enableAtlDep);
  bool fixed = policy == SYSTEM_DEP_ALWAYS_OFF || policy == SYSTEM_DEP_ALWAYS_ON || permanent;
  FuzzCheck(action.installThunkHandler != action.setProcessPolicy, "one action");
  FuzzCheck(action.installThunkHandler == (fixed && enableAtlDep), "the handler only where the state is fixed");
  if (action.setProcessPolicy) {
    FuzzCheck(((action.flags & DEP_FLAG_ENABLE) != 0) == enableDep, "DEP on as asked");
    FuzzCheck((action.flags & DEP_FLAG_DISABLE_ATL_THUNK_EMULATION) == 0 || (enableDep && !enableAtlDep),
              "emulation off only with DEP on and thunk DEP off");
  }

  FaultRecord fault;
  fault.exceptionCode = input.ConsumeBool() ? ACCESS_VIOLATION_CODE : input.ConsumeIntegral<uint32_t>();
  fault.parameterCount = input.ConsumeIntegralInRange<uint32_t>(0, 3);
  fault.accessKind = input.ConsumeBool() ? ACCESS_KIND_EXECUTE : input.ConsumeIntegral<uint32_t>();
  uint32_t base = input.ConsumeIntegral<uint32_t>();
  fault.address = base + input.ConsumeIntegralInRange<uint32_t>(0, 20);
  X86Context context;
  context.esp = input.ConsumeIntegral<uint32_t>();
  context.eip = input.ConsumeIntegral<uint32_t>();
  uint32_t slot = input.ConsumeBool() ? context.esp + 4u : input.ConsumeIntegral<uint32_t>();
  std::vector<uint8_t> image = input.ConsumeBytes<uint8_t>(32);
  if (input.ConsumeBool() && image.size() >= 13 && fault.address - base <= image.size() - 13) {
    static const uint8_t PREFIX[] = {0xC7, 0x44, 0x24, 0x04};
    std::memcpy(image.data() + (fault.address - base), PREFIX, 4);
    image[fault.address - base + 8] = 0xE9;
  }
  ImageMemory memory(base, image, slot);
  X86Context before = context;

  int32_t result = EmulateThunk(fault, context, memory);
  uint8_t bytes[THUNK_SIZE];
  bool readable = memory.Read(fault.address, bytes, THUNK_SIZE);
  bool refusedFetch = fault.exceptionCode == ACCESS_VIOLATION_CODE && fault.parameterCount >= 2 &&
                      fault.accessKind == ACCESS_KIND_EXECUTE;
  bool thunk = readable && IsWindowProcThunk(bytes);
  if (refusedFetch && thunk && slot == before.esp + 4u) {
    FuzzCheck(result == HANDLER_CONTINUE_EXECUTION, "a refused thunk is emulated");
    FuzzCheck(memory.writes.size() == 1 && memory.writes[0] == Le32(bytes + 4), "the object pointer goes to esp+4");
    FuzzCheck(context.eip == fault.address + 13u + Le32(bytes + 9) && context.esp == before.esp, "the jump");
  } else {
    FuzzCheck(result == HANDLER_CONTINUE_SEARCH, "anything else is passed on");
    FuzzCheck(context.eip == before.eip && context.esp == before.esp, "the context untouched");
    FuzzCheck(memory.writes.empty(), "memory untouched");
  }
  return 0;
}
