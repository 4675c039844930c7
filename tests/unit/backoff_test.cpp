#include "channel/backoff.h"

#include <gtest/gtest.h>

namespace {

TEST(PollBackoff, GrowsThroughTheScheduleAndStaysAtOneSecond) {
  PollBackoff backoff;
  struct Stage {
    int polls;
    uint32_t waitMs;
  };
  // The wait used for each of the first 300 polls is 10 ms, and so on.
  const Stage stages[] = {{300, 10}, {50, 100}, {60, 500}, {1000, 1000}};
  uint64_t totalMs = 0;
  for (const Stage& stage : stages) {
    for (int i = 0; i < stage.polls; ++i) {
      ASSERT_EQ(backoff.WaitMs(), stage.waitMs) << "poll " << i << " of the " << stage.waitMs << " ms stage";
      totalMs += backoff.WaitMs();
      backoff.OnEmptyPoll();
    }
  }
  EXPECT_EQ(backoff.Row(), 3);
  EXPECT_EQ(backoff.Count(), 0u);  // the last row's count is never consulted
  // 3 s + 5 s + 30 s of silence before the one-second polls.
  EXPECT_EQ(totalMs, 3000u + 5000u + 30000u + 1000u * 1000u);
}

TEST(PollBackoff, AFrameResetsToTheFirstRow) {
  for (int polls : {1, 299, 300, 349, 410, 5000}) {
    PollBackoff backoff;
    for (int i = 0; i < polls; ++i) backoff.OnEmptyPoll();
    backoff.Reset();
    EXPECT_EQ(backoff.WaitMs(), 10u) << polls;
    EXPECT_EQ(backoff.Row(), 0);
    EXPECT_EQ(backoff.Count(), 0u);
    for (int i = 0; i < 299; ++i) backoff.OnEmptyPoll();
    EXPECT_EQ(backoff.WaitMs(), 10u) << "the count starts again from 0";
    backoff.OnEmptyPoll();
    EXPECT_EQ(backoff.WaitMs(), 100u);
  }
}

}  // namespace
