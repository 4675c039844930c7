#include "tabs/placement.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "tabs/attach_outcome.h"

namespace {

constexpr uint32_t ANCHOR = 0x00E1906B;  // RGB(107, 144, 225)
constexpr uint32_t WS_CAPTION_STYLE = 0x00C00000;
constexpr uint32_t WS_BORDER_STYLE = 0x00800000;
constexpr uint32_t WS_DLGFRAME_STYLE = 0x00400000;
constexpr uint32_t WS_CHILD_STYLE = 0x40000000;

TEST(AttachOutcome, RepliesForEachOutcome) {
  EXPECT_STREQ(AttachReplyType(0), "ATTACH_SUCCESS");
  EXPECT_STREQ(AttachReplyType(1), "ATTACH_SUCCESS");
  EXPECT_STREQ(AttachReplyType(ATTACH_E_RETRY), "ATTACH_RETRY");
  EXPECT_STREQ(AttachReplyType(ATTACH_E_METRO), "ATTACH_FAILED_METRO");
  EXPECT_STREQ(AttachReplyType(int32_t(0x80004005)), "ATTACH_FAILED");
  EXPECT_STREQ(AttachReplyType(int32_t(0x80040003)), "ATTACH_FAILED");
  EXPECT_EQ(ATTACH_E_RETRY, int32_t(0x80040001));
  EXPECT_EQ(ATTACH_E_METRO, int32_t(0x80040002));
  EXPECT_EQ(NotFoundOutcome(true), ATTACH_E_RETRY);
  EXPECT_EQ(NotFoundOutcome(false), ATTACH_E_METRO);
}

TEST(FrameBorder, DependsOnMaximisedCaptionAndComposition) {
  struct Case {
    bool maximized;
    uint32_t style;
    bool composition;
    int32_t border;
    bool queried;
  };
  const Case cases[] = {
      {true, WS_CAPTION_STYLE, false, 0, false},
      {true, WS_CAPTION_STYLE, true, 0, false},
      {false, WS_CHILD_STYLE, false, 0, false},
      {false, WS_CAPTION_STYLE, true, 3, true},
      {false, WS_CAPTION_STYLE, false, 5, true},
      {false, WS_BORDER_STYLE, false, 5, true},
      {false, WS_DLGFRAME_STYLE | WS_CHILD_STYLE, true, 3, true},
  };
  for (const Case& c : cases) {
    bool queried = false;
    int32_t border = FrameBorder(c.maximized, c.style, [&] {
      queried = true;
      return c.composition;
    });
    EXPECT_EQ(border, c.border) << c.maximized << " " << std::hex << c.style << " " << c.composition;
    EXPECT_EQ(queried, c.queried) << c.maximized << " " << std::hex << c.style;
  }
}

TEST(TargetRect, BottomRightCornerInsideTheBorder) {
  EXPECT_EQ(TargetRect({0, 0, 1000, 700}, 0, 800, 600), (PlacementRect{200, 100, 1000, 700}));
  EXPECT_EQ(TargetRect({0, 0, 1000, 700}, 5, 800, 600), (PlacementRect{195, 95, 995, 695}));
  EXPECT_EQ(TargetRect({0, 0, 1000, 700}, 3, 0, 0), (PlacementRect{997, 697, 997, 697}));
  // Larger than the client area: the rectangle reaches out past the left and top.
  EXPECT_EQ(TargetRect({0, 0, 100, 50}, 0, 300, 80), (PlacementRect{-200, -30, 100, 50}));
}

TEST(TargetRect, MinusOneKeepsTheCurrentTarget) {
  EXPECT_FALSE(TargetRect({0, 0, 1000, 700}, 0, -1, 600));
  EXPECT_FALSE(TargetRect({0, 0, 1000, 700}, 0, 800, -1));
  EXPECT_FALSE(TargetRect({0, 0, 1000, 700}, 0, -1, -1));
  EXPECT_TRUE(TargetRect({0, 0, 1000, 700}, 0, -2, 600));
}

TEST(TargetRect, ExtremeSizesClampInsteadOfWrapping) {
  constexpr int32_t MIN = std::numeric_limits<int32_t>::min();
  constexpr int32_t MAX = std::numeric_limits<int32_t>::max();
  EXPECT_EQ(TargetRect({0, 0, 1000, 700}, 0, MIN, MIN), (PlacementRect{MAX, MAX, 1000, 700}));
  EXPECT_EQ(TargetRect({0, 0, 1000, 700}, 0, MAX, MAX), (PlacementRect{1000 - MAX, 700 - MAX, 1000, 700}));
  EXPECT_EQ(TargetRect({0, 0, 10, 10}, MIN, 5, 5), (PlacementRect{MAX - 5, MAX - 5, MAX, MAX}));
  EXPECT_EQ(PositionOnTarget({MIN, MIN, MAX, MAX}), (WindowPosition{MIN, MIN, MAX, MAX}));
  EXPECT_EQ(PositionOnTarget({MAX, MAX, MIN, MIN}), (WindowPosition{MAX, MAX, MIN, MIN}));
  EXPECT_EQ(PositionBelowAnchor({0, 0, 10, 10}, MAX), (WindowPosition{0, MAX, 10, 10}));
}

// A column of pixels with the anchor colour at chosen rows; everything else is
// white, and rows above 0 cannot be read.
struct FakeColumn {
  std::map<int32_t, uint32_t> rows;
  std::vector<std::pair<int32_t, int32_t>> reads;
  uint32_t operator()(int32_t x, int32_t y) {
    reads.emplace_back(x, y);
    if (y < 0) return INVALID_PIXEL;
    auto it = rows.find(y);
    return it == rows.end() ? 0x00FFFFFF : it->second;
  }
};

TEST(FindAnchorRow, ScansUpwardsAtMostFortyFiveRows) {
  const PlacementRect target{200, 100, 1000, 700};
  struct Case {
    int32_t paintedRow;
    std::optional<int32_t> found;
  };
  const Case cases[] = {{99, 99}, {90, 90}, {55, 55}, {54, std::nullopt}, {100, std::nullopt}, {101, std::nullopt}};
  for (const Case& c : cases) {
    FakeColumn column;
    column.rows[c.paintedRow] = ANCHOR;
    std::optional<int32_t> found = FindAnchorRow(std::ref(column), target, ANCHOR);
    EXPECT_EQ(found, c.found) << "painted at " << c.paintedRow;
    if (!c.found) {
      EXPECT_EQ(column.reads.size(), 45u);
    }
    ASSERT_FALSE(column.reads.empty());
    EXPECT_EQ(column.reads.front(), std::make_pair(201, 99));
    for (const auto& read : column.reads) EXPECT_EQ(read.first, 201);
  }
}

TEST(FindAnchorRow, FirstMatchFromBelowWins) {
  FakeColumn column;
  column.rows[80] = ANCHOR;
  column.rows[95] = ANCHOR;
  EXPECT_EQ(FindAnchorRow(std::ref(column), {10, 100, 20, 200}, ANCHOR), 95);
  EXPECT_EQ(column.reads.size(), 5u);
}

TEST(FindAnchorRow, OtherColoursAndUnreadablePixelsNeverMatch) {
  FakeColumn column;
  column.rows[20] = ANCHOR + 1;
  EXPECT_FALSE(FindAnchorRow(std::ref(column), {0, 30, 10, 40}, ANCHOR));
  // Rows above the parent's top read as invalid, even for an anchor of that value.
  FakeColumn above;
  EXPECT_FALSE(FindAnchorRow(std::ref(above), {0, 10, 10, 40}, INVALID_PIXEL));
  EXPECT_EQ(above.reads.size(), 45u);
}

TEST(FindAnchorRow, EdgesOfTheCoordinateRangeEndTheScan) {
  constexpr int32_t MIN = std::numeric_limits<int32_t>::min();
  constexpr int32_t MAX = std::numeric_limits<int32_t>::max();
  FakeColumn nearTop;
  EXPECT_FALSE(FindAnchorRow(std::ref(nearTop), {0, MIN + 3, 10, 0}, ANCHOR));
  EXPECT_EQ(nearTop.reads.size(), 3u);
  FakeColumn farRight;
  EXPECT_FALSE(FindAnchorRow(std::ref(farRight), {MAX, 100, MAX, 200}, ANCHOR));
  EXPECT_TRUE(farRight.reads.empty());
}

TEST(Positions, OnTargetAndBelowTheAnchorKeepTheRequestedSize) {
  const PlacementRect target{200, 100, 1000, 700};
  EXPECT_EQ(PositionOnTarget(target), (WindowPosition{200, 100, 800, 600}));
  // Anchor at top - 10: the top moves up to top - 9, the height stays.
  EXPECT_EQ(PositionBelowAnchor(target, 90), (WindowPosition{200, 91, 800, 600}));
  EXPECT_EQ(PositionBelowAnchor(target, 99), (WindowPosition{200, 100, 800, 600}));
}

TEST(PlacementTicks, FifteenTicksOfTwoHundredMilliseconds) {
  // The anchor never shows: first tick places and schedules the late repaint
  // (at 0.2 s + 2 s), ticks 1 to 14 search, the 15th (3 s) only stops.
  int32_t ticks = 0;
  for (int32_t tick = 1; tick <= 15; ++tick) {
    PlacementTickStep step = NextPlacementTick(ticks);
    EXPECT_EQ(ticks, tick);
    EXPECT_EQ(step.placeOnTarget, tick == 1) << tick;
    EXPECT_EQ(step.search, tick < 15) << tick;
    EXPECT_EQ(step.stopTimer, tick == 15) << tick;
  }
  EXPECT_EQ(15 * PLACEMENT_PERIOD_MS, 3000u);
  EXPECT_EQ(PLACEMENT_PERIOD_MS + REPAINT_AFTER_FIRST_TICK_MS, 2200u);
  // A tick that still arrives after the stop stops again without searching.
  PlacementTickStep late = NextPlacementTick(ticks);
  EXPECT_TRUE(late.stopTimer);
  EXPECT_FALSE(late.search);
  EXPECT_FALSE(late.placeOnTarget);
}

TEST(PlacementTicks, CountSaturates) {
  int32_t ticks = std::numeric_limits<int32_t>::max();
  PlacementTickStep step = NextPlacementTick(ticks);
  EXPECT_EQ(ticks, std::numeric_limits<int32_t>::max());
  EXPECT_TRUE(step.stopTimer);
  EXPECT_FALSE(step.placeOnTarget);
}

}  // namespace
