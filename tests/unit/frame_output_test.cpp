#include "channel/frame_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "channel/frame.h"

namespace {

// Takes at most `piece` bytes a call and fails every call from `failAt` on
// (calls counted from 0).
class RecordingSink : public IByteSink {
 public:
  RecordingSink(size_t piece, size_t failAt) : piece_(piece), failAt_(failAt) {}
  size_t Write(const void* data, size_t size) override {
    if (calls_++ >= failAt_) return 0;
    size_t n = std::min(size, piece_);
    bytes.append(static_cast<const char*>(data), n);
    return n;
  }
  size_t Calls() const { return calls_; }
  std::string bytes;

 private:
  size_t piece_;
  size_t failAt_;
  size_t calls_ = 0;
};

TEST(FrameOutput, WritesThatTakePartOfTheBytesAreJoined) {
  RecordingSink sink(3, SIZE_MAX);
  FrameOutput output(sink);
  EXPECT_TRUE(output.Write(R"({"type":"PONG"})"));
  EXPECT_TRUE(output.Write("[]"));
  EXPECT_EQ(sink.bytes, EncodeFrame(R"({"type":"PONG"})") + EncodeFrame("[]"));
  EXPECT_FALSE(output.Broken());
}

TEST(FrameOutput, AfterAFailedWriteNothingMoreIsWritten) {
  // Failing in the length, in the body, and after part of the body went.
  for (size_t failAt : {0, 1, 3}) {
    SCOPED_TRACE(failAt);
    RecordingSink sink(4, failAt);
    FrameOutput output(sink);
    EXPECT_FALSE(output.Write("0123456789"));
    EXPECT_TRUE(output.Broken());
    size_t calls = sink.Calls();
    std::string written = sink.bytes;
    EXPECT_FALSE(output.Write("{}"));
    EXPECT_FALSE(output.Write(""));
    EXPECT_EQ(sink.Calls(), calls);
    EXPECT_EQ(sink.bytes, written);
  }
}

}  // namespace
