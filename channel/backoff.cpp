#include "channel/backoff.h"

void PollBackoff::OnEmptyPoll() {
  if (row_ == BACKOFF_LAST_ROW) return;
  if (++count_ >= BACKOFF_SCHEDULE[row_].count) {
    ++row_;
    count_ = 0;
  }
}

void PollBackoff::Reset() {
  row_ = 0;
  count_ = 0;
}
