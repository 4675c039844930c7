/*
 * Tests the framing of messages: a 4-byte little-endian length followed by that many body bytes.
 * Reading takes two calls, ReadFrameLength and then ReadFrameBody, over a source that may return
 * fewer bytes than asked, and the pieces are joined. A stream that ends, even mid-frame, gives
 * Ended, while a body too large for the bound or for memory is read through and dropped so the
 * next frame is found in step.
 */
#include "channel/frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Serves a byte string in pieces of at most `piece` bytes per read.
class ScriptedSource : public IByteSource {
 public:
  ScriptedSource(std::string bytes, size_t piece) : bytes_(std::move(bytes)), piece_(piece) {}
  size_t Read(void* buffer, size_t size) override {
    // Each read gives the smallest of the request, the piece size and what is left, so 0 once all
    // bytes are served.
    size_t n = std::min({size, piece_, bytes_.size() - at_});
    std::memcpy(buffer, bytes_.data() + at_, n);
    at_ += n;
    ++reads_;
    return n;
  }
  size_t Consumed() const { return at_; }
  size_t Reads() const { return reads_; }

 private:
  std::string bytes_;
  size_t piece_;
  size_t at_ = 0;
  size_t reads_ = 0;
};

std::string LengthBytes(uint32_t n) {
  unsigned char b[4];
  EncodeLength(n, b);
  return std::string(reinterpret_cast<char*>(b), 4);
}

TEST(Frame, LengthIsLittleEndian) {
  unsigned char b[4];
  EncodeLength(0x01020304u, b);
  EXPECT_EQ(b[0], 0x04);
  EXPECT_EQ(b[3], 0x01);
  EXPECT_EQ(DecodeLength(b), 0x01020304u);
  // A 2-byte body gets the length bytes 02 00 00 00 before it.
  EXPECT_EQ(EncodeFrame("{}"), std::string("\x02\x00\x00\x00{}", 6));
  const unsigned char max[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(DecodeLength(max), 0xFFFFFFFFu);
}

TEST(Frame, ShortReadsAreJoined) {
  std::string body = R"({"type":"PING"})";
  // Pieces of one byte force every byte of the length and of the body through a separate read.
  ScriptedSource source(EncodeFrame(body) + EncodeFrame("[1]"), 1);
  FrameHeader header = ReadFrameLength(source);
  ASSERT_EQ(header.status, FrameStatus::Body);
  std::unique_ptr<std::string> text;
  ASSERT_EQ(ReadFrameBody(source, header.length, MAX_INCOMING_FRAME, text), FrameStatus::Body);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(*text, body);
  EXPECT_EQ(source.Consumed(), 4 + body.size());  // the next frame is untouched
}

TEST(Frame, EndInsideOrRightAfterTheLengthEndsTheStream) {
  // No bytes, or 1 or 3 of the 4 length bytes, count as the end of the stream rather than a bad
  // frame.
  for (const std::string& bytes : {std::string(), std::string("\x05", 1), std::string("\x05\x00\x00", 3)}) {
    ScriptedSource source(bytes, 4);
    EXPECT_EQ(ReadFrameLength(source).status, FrameStatus::Ended) << bytes.size();
  }
  ScriptedSource cut(LengthBytes(10) + "12345", 100);
  FrameHeader header = ReadFrameLength(cut);
  ASSERT_EQ(header.status, FrameStatus::Body);
  // The stale text shows that an ended body leaves the output null rather than keeping an old
  // value.
  auto text = std::make_unique<std::string>("stale");
  EXPECT_EQ(ReadFrameBody(cut, header.length, MAX_INCOMING_FRAME, text), FrameStatus::Ended);
  EXPECT_EQ(text, nullptr);
}

TEST(Frame, ZeroLengthEndsTheStream) {
  // A zero length ends the stream even with a whole frame after it.
  ScriptedSource source(LengthBytes(0) + EncodeFrame("{}"), 100);
  EXPECT_EQ(ReadFrameLength(source).status, FrameStatus::Ended);
}

TEST(Frame, OversizedBodyIsSkippedInStepWithoutAllocatingIt) {
  const uint32_t bound = 1000;
  std::string big(bound + 1, 'x');
  // 1001 bytes against a bound of 1000 are drained in reads of 333, so the following frame is read
  // whole.
  ScriptedSource source(LengthBytes(bound + 1) + big + EncodeFrame("{}"), 333);
  FrameHeader header = ReadFrameLength(source);
  std::unique_ptr<std::string> text;
  EXPECT_EQ(ReadFrameBody(source, header.length, bound, text), FrameStatus::Oversized);
  EXPECT_EQ(text, nullptr);
  header = ReadFrameLength(source);
  ASSERT_EQ(header.status, FrameStatus::Body);
  ASSERT_EQ(ReadFrameBody(source, header.length, bound, text), FrameStatus::Body);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(*text, "{}");
}

TEST(Frame, ABodyThatNoMemoryCanHoldIsSkippedInStep) {
  // The allocator returns null for any length, standing for memory that cannot be had.
  auto noMemory = [](uint32_t) { return std::unique_ptr<std::string>(); };
  ScriptedSource source(LengthBytes(100000) + std::string(100000, 'x') + EncodeFrame("{}"), 4096);
  FrameHeader header = ReadFrameLength(source);
  std::unique_ptr<std::string> text;
  EXPECT_EQ(ReadFrameBody(source, header.length, MAX_INCOMING_FRAME, text, noMemory), FrameStatus::Unallocatable);
  EXPECT_EQ(text, nullptr);
  header = ReadFrameLength(source);
  ASSERT_EQ(header.status, FrameStatus::Body);
  ASSERT_EQ(ReadFrameBody(source, header.length, MAX_INCOMING_FRAME, text), FrameStatus::Body);
  EXPECT_EQ(*text, "{}");

  // Cut short while it is skipped: the end, as for any other body.
  ScriptedSource cut(LengthBytes(100000) + "abc", 100);
  header = ReadFrameLength(cut);
  EXPECT_EQ(ReadFrameBody(cut, header.length, MAX_INCOMING_FRAME, text, noMemory), FrameStatus::Ended);
}

TEST(Frame, AHugeAnnouncedLengthThatNeverArrivesEnds) {
  // Whatever the bound makes of 0xFFFFFFFF, the source runs dry after 3 bytes, so the result is
  // Ended.
  ScriptedSource source(LengthBytes(0xFFFFFFFFu) + "abc", 100);
  FrameHeader header = ReadFrameLength(source);
  std::unique_ptr<std::string> text;
  EXPECT_EQ(ReadFrameBody(source, header.length, MAX_INCOMING_FRAME, text), FrameStatus::Ended);
}

}  // namespace
