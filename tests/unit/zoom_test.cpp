/*
 * Table tests for the zoom helpers: which key codes step the zoom and by how much, how a step
 * moves a current value within the control's range, how a stored value is clamped on reading, and
 * which browser version strings need the host to apply zoom itself.
 */
#include "notifications/zoom.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// Each key code maps to a step of +1 or -1, to 0, or to no step at all; 0x60 gives no step while
// 0x30 gives 0.
TEST(Zoom, KeysWithCtrl) {
  EXPECT_EQ(ZoomStepForKey(0xBB), 1);  // plus
  EXPECT_EQ(ZoomStepForKey(0x6B), 1);  // keypad plus
  EXPECT_EQ(ZoomStepForKey(0xBD), -1);
  EXPECT_EQ(ZoomStepForKey(0x6D), -1);
  EXPECT_EQ(ZoomStepForKey(0x30), 0);
  EXPECT_EQ(ZoomStepForKey(0x60), std::nullopt);  // keypad 0
  EXPECT_EQ(ZoomStepForKey(0x41), std::nullopt);
}

TEST(Zoom, StepsStayInsideTheControlsRange) {
  struct Case {
    uint32_t current;
    int step;
    uint32_t next;
  };
  const Case cases[] = {
      {100, 1, 125},   {125, -1, 100},   {175, 0, 100},  {25, -1, 25},          {10, -1, 25},
      {50, -1, 25},    {35, -1, 10},     {975, 1, 1000},
      // A step past either end changes nothing.
      {30, -1, 30},    {34, -1, 34},     {1000, 1, 1000}, {990, 1, 990},
      // A current value outside the range is brought into it first.
      {5, -1, 25},     {0, 1, 35},       {1025, -1, 975}, {4294967290u, 1, 1000}, {4294967290u, 0, 100},
  };
  // A failing row prints its current value and step.
  for (const Case& c : cases) EXPECT_EQ(SteppedZoom(c.current, c.step), c.next) << c.current << " " << c.step;
}

// Stored values are clamped to 10 through 1000: 0 and 9 read as 10, and 1001 and values near the
// uint32_t maximum read as 1000.
TEST(Zoom, StoredValuesAreBroughtIntoTheControlsRange) {
  const std::pair<uint32_t, uint32_t> cases[] = {
      {0, 10}, {9, 10}, {10, 10}, {100, 100}, {1000, 1000}, {1001, 1000}, {4294967290u, 1000},
  };
  for (const auto& [stored, read] : cases) EXPECT_EQ(ClampedZoom(stored), read) << stored;
}

// Only the leading integer counts. Leading spaces and a plus sign are skipped, text after the
// number is ignored, an empty string counts as below eight, and -11 reads as negative.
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
