#include "install/version.h"

#include <gtest/gtest.h>

namespace {

struct VersionCase {
  const char* a;
  const char* b;
  int expectedSign;  // -1, 0 or 1
};

int Sign(int v) { return (v > 0) - (v < 0); }

TEST(CompareVersions, OrdersByWeight) {
  const VersionCase cases[] = {
      {"7.7.2.1", "7.7.2.1", 0},
      {"7.7.2.2", "7.7.2.1", 1},
      {"7.7.2.0", "7.7.2.1", -1},
      {"6.0.0.0", "7.7.2.1", -1},
      {"8.0.0.0", "7.7.2.1", 1},
      {"7.10.0.0", "7.9.99.99", 1},      // numbers, not text
      {"7.7.2.100", "7.7.3.0", 0},       // a part of 100 carries
      {"2200.0.0.0", "7.7.2.1", -1},     // the first weight wraps negative
      {"2148.0.0.0", "7.7.2.1", 1},      // ... and the difference wraps back
      {"7.7.2.1-beta", "7.7.2.1", 0},    // text after the fourth number ignored
      {"07.007.2.01", "7.7.2.1", 0},     // leading zeros
      {" 7. 7.+2.1", "7.7.2.1", 0},      // blanks and signs before numbers
      {"7.7.2", "7.7.2.0", 0},           // missing parts read as 0
      {"", "0.0.0.0", 0},
      {"beta", "0.0.0.0", 0},
      {"7.x.2.1", "7.0.0.0", 0},         // reading stops at the letter
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Sign(CompareVersions(c.a, c.b)), c.expectedSign) << c.a << " vs " << c.b;
  }
  EXPECT_EQ(CompareVersions("7.7.2.2", HOST_VERSION), 1);
  EXPECT_EQ(CompareVersions("7.10.0.0", "7.9.99.99"), 1);
}

TEST(CompareVersions, WrapsInThirtyTwoBits) {
  // 2147.48.36.47 weighs INT32_MAX; one more wraps to INT32_MIN.
  EXPECT_EQ(CompareVersions("2147.48.36.48", "0.0.0.0"), INT32_MIN);
  EXPECT_EQ(CompareVersions("0.0.0.0", "2147.48.36.48"), INT32_MIN);
  EXPECT_LT(CompareVersions("-1.0.0.0", "0.0.0.0"), 0);
}

TEST(IsVersionFolderName, MatchesWholeName) {
  const std::pair<const wchar_t*, bool> cases[] = {
      {L"7.7.2.1", true},   {L"07.7.2.1", true},   {L"0.0.0.0", true},
      {L"123.45.6.7890", true},
      {L"7.7.2", false},    {L"7.7.2.1.0", false}, {L"a7.7.2.1", false},
      {L"7.7.2.1a", false}, {L" 7.7.2.1", false},  {L"7.7.2.1 ", false},
      {L"7..2.1", false},   {L"7.x.2.1", false},   {L"", false},
      {L"7.7.2.1\\", false}, {L"-7.7.2.1", false},
  };
  for (const auto& [name, expected] : cases) {
    EXPECT_EQ(IsVersionFolderName(name), expected) << std::string(name, name + wcslen(name));
  }
}

}  // namespace
