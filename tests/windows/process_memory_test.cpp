#include "host/process_memory_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>

namespace {

// Two pages: the first readable and writable, the second as the test sets it.
class TwoPages : public ::testing::Test {
 protected:
  void SetUp() override {
    SYSTEM_INFO info;
    ::GetSystemInfo(&info);
    pageSize_ = info.dwPageSize;
    base_ = static_cast<uint8_t*>(::VirtualAlloc(nullptr, 2 * pageSize_, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(base_, nullptr);
    std::memset(base_, 0x5A, 2 * pageSize_);
  }
  void TearDown() override { ::VirtualFree(base_, 0, MEM_RELEASE); }
  void ProtectSecond(DWORD protection) {
    DWORD old = 0;
    ASSERT_TRUE(::VirtualProtect(base_ + pageSize_, pageSize_, protection, &old));
  }
  uintptr_t At(size_t offset) const { return reinterpret_cast<uintptr_t>(base_) + offset; }

  uint8_t* base_ = nullptr;
  size_t pageSize_ = 0;
};

TEST_F(TwoPages, ReadsWholeRangesOfReadablePages) {
  uint8_t out[13] = {};
  ASSERT_TRUE(ReadOwnMemory(At(pageSize_ - 6), out, sizeof out));  // across the page boundary
  for (uint8_t b : out) EXPECT_EQ(b, 0x5A);
  ProtectSecond(PAGE_READONLY);
  EXPECT_TRUE(ReadOwnMemory(At(pageSize_ + 1), out, sizeof out));
}

TEST_F(TwoPages, RefusesRangesThatTouchInaccessiblePages) {
  uint8_t out[13] = {};
  for (DWORD protection : {DWORD{PAGE_NOACCESS}, DWORD{PAGE_READWRITE | PAGE_GUARD}}) {
    ProtectSecond(protection);
    EXPECT_FALSE(ReadOwnMemory(At(pageSize_ - 12), out, sizeof out)) << protection;  // last byte in the second page
    EXPECT_FALSE(ReadOwnMemory(At(pageSize_), out, sizeof out)) << protection;
    EXPECT_TRUE(ReadOwnMemory(At(pageSize_ - 13), out, sizeof out)) << protection;
  }
  // The guard is still armed: nothing touched it.
  MEMORY_BASIC_INFORMATION region;
  ASSERT_EQ(::VirtualQuery(base_ + pageSize_, &region, sizeof region), sizeof region);
  EXPECT_NE(region.Protect & PAGE_GUARD, 0u);
}

TEST_F(TwoPages, RefusesReservedFreedAndWrappingRanges) {
  uint8_t out[13] = {};
  ASSERT_TRUE(::VirtualFree(base_ + pageSize_, pageSize_, MEM_DECOMMIT));
  EXPECT_FALSE(ReadOwnMemory(At(pageSize_ + 4), out, sizeof out));
  EXPECT_FALSE(ReadOwnMemory(0, out, sizeof out));
  EXPECT_FALSE(ReadOwnMemory(UINTPTR_MAX - 5, out, sizeof out));
}

TEST_F(TwoPages, WritesOnlyIntoWritablePages) {
  ASSERT_TRUE(WriteOwnMemory32(At(8), 0x12345678));
  uint32_t stored = 0;
  std::memcpy(&stored, base_ + 8, sizeof stored);
  EXPECT_EQ(stored, 0x12345678u);

  ProtectSecond(PAGE_READONLY);
  EXPECT_FALSE(WriteOwnMemory32(At(pageSize_ - 2), 0x11111111));  // straddles into the read-only page
  EXPECT_FALSE(WriteOwnMemory32(At(pageSize_ + 8), 0x11111111));
  EXPECT_EQ(base_[pageSize_ - 2], 0x5A) << "nothing written when part of the slot is read-only";
  ProtectSecond(PAGE_READWRITE);
  EXPECT_EQ(base_[pageSize_ + 8], 0x5A);
}

}  // namespace
