#include <gtest/gtest.h>

#include "atl/hook_stub.h"
#include "atl/system_error.h"

namespace {

TEST(HookStub, LoadsTheObjectAndJumpsRelativeToItsEnd) {
  HookStubBytes bytes = BuildHookStub(0x12345678u, 0x00401000u, 0x00402000u);
  // jump displacement: 0x402000 - (0x401000 + 10) = 0xFF6
  HookStubBytes expected = {0xB9, 0x78, 0x56, 0x34, 0x12, 0xE9, 0xF6, 0x0F, 0x00, 0x00};
  EXPECT_EQ(bytes, expected);
  // A target below the stub gives a negative displacement.
  HookStubBytes backwards = BuildHookStub(1, 0x00402000u, 0x00401000u);
  EXPECT_EQ(backwards[6], 0xF6);
  EXPECT_EQ(backwards[7], 0xEF);
  EXPECT_EQ(backwards[8], 0xFF);
  EXPECT_EQ(backwards[9], 0xFF);
}

TEST(SystemError, FailedCallsBecomeResultCodes) {
  struct Case {
    std::uint32_t lastError;
    std::uint32_t result;
  } cases[] = {
      {1400, 0x80070578u},        // invalid window handle
      {8, 0x80070008u},           // not enough memory
      {0x12345, 0x80072345u},     // only the low 16 bits are kept
      {0x80040200u, 0x80040200u}, // already a failure result
      {0, 0x80004005u},           // no error recorded
  };
  for (const Case& c : cases) EXPECT_EQ(static_cast<std::uint32_t>(ResultFromSystemError(c.lastError)), c.result);
}


}  // namespace
