#pragma once
#include <cstdint>

// How long the polling reader waits between empty polls: 10 ms for the first
// 300 polls, 100 ms for the next 50, 500 ms for the next 60, then 1 s forever.
struct BackoffRow {
  uint32_t count;
  uint32_t waitMs;
};

inline constexpr BackoffRow BACKOFF_SCHEDULE[] = {{300, 10}, {50, 100}, {60, 500}, {1, 1000}};
inline constexpr int BACKOFF_LAST_ROW = 3;

class PollBackoff {
 public:
  uint32_t WaitMs() const { return BACKOFF_SCHEDULE[row_].waitMs; }
  // After a wait that saw no data.
  void OnEmptyPoll();
  // After a frame arrived.
  void Reset();
  int Row() const { return row_; }
  uint32_t Count() const { return count_; }

 private:
  int row_ = 0;
  uint32_t count_ = 0;
};
