#include "notifications/zoom.h"

#include <gtest/gtest.h>

namespace {

TEST(Zoom, KeysWithCtrl) {
  EXPECT_EQ(ZoomStepForKey(0xBB), 1);  // plus
  EXPECT_EQ(ZoomStepForKey(0x6B), 1);  // keypad plus
  EXPECT_EQ(ZoomStepForKey(0xBD), -1);
  EXPECT_EQ(ZoomStepForKey(0x6D), -1);
  EXPECT_EQ(ZoomStepForKey(0x30), 0);
  EXPECT_EQ(ZoomStepForKey(0x60), std::nullopt);  // keypad 0
  EXPECT_EQ(ZoomStepForKey(0x41), std::nullopt);
}

TEST(Zoom, Steps) {
  struct Case {
    uint32_t current;
    int step;
    uint32_t next;
  };
  const Case cases[] = {
      {100, 1, 125}, {125, -1, 100}, {175, 0, 100}, {25, -1, 25}, {10, -1, 25},
      {50, -1, 25},  {30, -1, 5},    {1000, 1, 1025},
  };
  for (const Case& c : cases) EXPECT_EQ(SteppedZoom(c.current, c.step), c.next) << c.current << " " << c.step;
}

TEST(Zoom, VersionsBelowEightNeedTheHostsZoom) {
  EXPECT_FALSE(VersionNeedsHostZoom(L"11.0.9600.16428"));
  EXPECT_FALSE(VersionNeedsHostZoom(L"8.0"));
  EXPECT_TRUE(VersionNeedsHostZoom(L"7.0.6000.16386"));
  EXPECT_TRUE(VersionNeedsHostZoom(L""));
  EXPECT_TRUE(VersionNeedsHostZoom(L"  6"));
  EXPECT_FALSE(VersionNeedsHostZoom(L" +9x"));
  EXPECT_TRUE(VersionNeedsHostZoom(L"-11"));
}

}  // namespace
