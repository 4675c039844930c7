#include "host/thunk_emulation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A window of readable and writable memory at a chosen address; everything
// outside it is unmapped.
class FakeMemory : public ThunkMemory {
 public:
  FakeMemory(uint32_t base, size_t size) : base_(base), bytes_(size, 0xCC) {}

  bool Read(uint32_t address, uint8_t* out, size_t size) override {
    ++reads;
    if (!Contains(address, size)) return false;
    std::memcpy(out, &bytes_[address - base_], size);
    return true;
  }
  bool WriteUint32(uint32_t address, uint32_t value) override {
    if (!writable || !Contains(address, 4)) return false;
    for (int i = 0; i < 4; ++i) bytes_[address - base_ + i] = static_cast<uint8_t>(value >> (8 * i));
    return true;
  }

  void Put(uint32_t address, std::vector<uint8_t> data) {
    ASSERT_TRUE(Contains(address, data.size()));
    std::memcpy(&bytes_[address - base_], data.data(), data.size());
  }
  uint32_t Get32(uint32_t address) const {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | bytes_[address - base_ + i];
    return value;
  }
  std::vector<uint8_t> Snapshot() const { return bytes_; }

  int reads = 0;
  bool writable = true;

 private:
  bool Contains(uint32_t address, size_t size) const {
    uint64_t start = address;
    return start >= base_ && start + size <= uint64_t{base_} + bytes_.size();
  }

  uint32_t base_;
  std::vector<uint8_t> bytes_;
};

std::vector<uint8_t> Le32(uint32_t value) {
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
          static_cast<uint8_t>(value >> 24)};
}

std::vector<uint8_t> Thunk(uint32_t immediate, int32_t displacement) {
  std::vector<uint8_t> bytes = {0xC7, 0x44, 0x24, 0x04};
  for (uint8_t b : Le32(immediate)) bytes.push_back(b);
  bytes.push_back(0xE9);
  for (uint8_t b : Le32(static_cast<uint32_t>(displacement))) bytes.push_back(b);
  return bytes;
}

FaultRecord ExecuteFault(uint32_t address) { return {ACCESS_VIOLATION_CODE, 2, ACCESS_KIND_EXECUTE, address}; }

constexpr uint32_t BASE = 0x00400000;
constexpr uint32_t THUNK_AT = BASE + 0x100;
constexpr uint32_t STACK = BASE + 0x800;
constexpr uint32_t OBJECT = 0x12345678;

TEST(ThunkEmulation, ExecuteFaultAtAThunkStoresTheObjectAndJumps) {
  FakeMemory memory(BASE, 0x1000);
  memory.Put(THUNK_AT, Thunk(OBJECT, -64));
  memory.Put(STACK, Le32(0xAAAAAAAA));
  memory.Put(STACK + 4, Le32(0xBBBBBBBB));  // the window handle the object replaces
  X86Context context{STACK, THUNK_AT};

  EXPECT_EQ(EmulateThunk(ExecuteFault(THUNK_AT), context, memory), -1);
  EXPECT_EQ(memory.Get32(STACK + 4), OBJECT);
  EXPECT_EQ(memory.Get32(STACK), 0xAAAAAAAAu) << "the return address stays";
  EXPECT_EQ(context.esp, STACK);
  EXPECT_EQ(context.eip, THUNK_AT + 13 - 64);
}

TEST(ThunkEmulation, OtherFaultsAndOtherBytesArePassedOn) {
  std::vector<uint8_t> storeToEspPlus8 = Thunk(OBJECT, 16);
  storeToEspPlus8[3] = 0x08;
  std::vector<uint8_t> noJump = Thunk(OBJECT, 16);
  noJump[8] = 0xE8;  // a call, not a jump
  struct Case {
    const char* what;
    FaultRecord fault;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"read fault", {ACCESS_VIOLATION_CODE, 2, 0, THUNK_AT}, Thunk(OBJECT, 16)},
      {"write fault", {ACCESS_VIOLATION_CODE, 2, 1, THUNK_AT}, Thunk(OBJECT, 16)},
      {"not an access violation", {0xC0000096u, 2, ACCESS_KIND_EXECUTE, THUNK_AT}, Thunk(OBJECT, 16)},
      {"no access parameters", {ACCESS_VIOLATION_CODE, 0, ACCESS_KIND_EXECUTE, THUNK_AT}, Thunk(OBJECT, 16)},
      {"store to esp + 8", ExecuteFault(THUNK_AT), storeToEspPlus8},
      {"no jump at offset 8", ExecuteFault(THUNK_AT), noJump},
  };
  for (const Case& c : cases) {
    FakeMemory memory(BASE, 0x1000);
    memory.Put(THUNK_AT, c.bytes);
    std::vector<uint8_t> before = memory.Snapshot();
    X86Context context{STACK, THUNK_AT};
    EXPECT_EQ(EmulateThunk(c.fault, context, memory), 0) << c.what;
    EXPECT_EQ(context.esp, STACK) << c.what;
    EXPECT_EQ(context.eip, THUNK_AT) << c.what;
    EXPECT_EQ(memory.Snapshot(), before) << c.what;
  }
}

TEST(ThunkEmulation, FaultsOtherThanExecuteDoNotReadTheAddress) {
  FakeMemory memory(BASE, 0x1000);
  X86Context context{STACK, THUNK_AT};
  EmulateThunk({ACCESS_VIOLATION_CODE, 2, 0, 0}, context, memory);
  EmulateThunk({ACCESS_VIOLATION_CODE, 2, 1, 0}, context, memory);
  EXPECT_EQ(memory.reads, 0);
}

TEST(ThunkEmulation, ImmediateAndDisplacementMayHoldAnyBytes) {
  FakeMemory memory(BASE, 0x1000);
  memory.Put(THUNK_AT, Thunk(0xC7442404, static_cast<int32_t>(0xE9E9E9E9)));
  X86Context context{STACK, THUNK_AT};
  EXPECT_EQ(EmulateThunk(ExecuteFault(THUNK_AT), context, memory), -1);
  EXPECT_EQ(memory.Get32(STACK + 4), 0xC7442404u);
  EXPECT_EQ(context.eip, THUNK_AT + 13 + 0xE9E9E9E9u);
}

TEST(ThunkEmulation, JumpTargetWrapsLikeThe32BitProcessor) {
  // The thunk sits at the top of the address space and jumps forward past it.
  constexpr uint32_t top = 0xFFFFF000;
  FakeMemory memory(top, 0x1000);
  memory.Put(0xFFFFFFF0, Thunk(OBJECT, 0x20));
  X86Context context{top + 0x100, 0xFFFFFFF0};
  EXPECT_EQ(EmulateThunk(ExecuteFault(0xFFFFFFF0), context, memory), -1);
  EXPECT_EQ(context.eip, 0x0000001Du);

  // And backwards past address 0.
  FakeMemory low(0, 0x1000);
  low.Put(0x10, Thunk(OBJECT, -0x40));
  X86Context lowContext{0x800, 0x10};
  EXPECT_EQ(EmulateThunk(ExecuteFault(0x10), lowContext, low), -1);
  EXPECT_EQ(lowContext.eip, 0xFFFFFFDDu);
}

TEST(ThunkEmulation, UnreadableOrPartlyReadableAddressIsPassedOn) {
  FakeMemory memory(BASE, 0x1000);
  // The first 12 bytes of a thunk at the end of the mapped window.
  std::vector<uint8_t> partial = Thunk(OBJECT, 16);
  partial.pop_back();
  memory.Put(BASE + 0x1000 - 12, partial);
  for (uint32_t address : {uint32_t{0}, BASE + 0x2000, BASE + 0x1000 - 12, uint32_t{0xFFFFFFFA}}) {
    X86Context context{STACK, address};
    EXPECT_EQ(EmulateThunk(ExecuteFault(address), context, memory), 0) << std::hex << address;
    EXPECT_EQ(context.eip, address);
  }
}

TEST(ThunkEmulation, UnwritableStackSlotIsPassedOnWithTheContextUntouched) {
  FakeMemory memory(BASE, 0x1000);
  memory.Put(THUNK_AT, Thunk(OBJECT, 16));
  memory.writable = false;
  X86Context context{STACK, THUNK_AT};
  EXPECT_EQ(EmulateThunk(ExecuteFault(THUNK_AT), context, memory), 0);
  EXPECT_EQ(context.eip, THUNK_AT);
}

}  // namespace
