// The frame reader over a byte source that hands out the stream in pieces of
// fuzzer-chosen sizes. What it reads must be what a plain walk over the
// stream finds: whole bodies, oversized frames skipped, the end at the first
// cut or empty frame.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "channel/frame.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

class ChoppedSource : public IByteSource {
 public:
  ChoppedSource(std::string stream, std::vector<uint8_t> pieces) : stream_(std::move(stream)), pieces_(std::move(pieces)) {}
  size_t Read(void* buffer, size_t size) override {
    size_t left = stream_.size() - at_;
    if (left == 0 || size == 0) return 0;
    size_t piece = pieces_.empty() ? size : pieces_[next_++ % pieces_.size()] + 1u;
    size_t n = std::min({size, left, piece});
    std::memcpy(buffer, stream_.data() + at_, n);
    at_ += n;
    return n;
  }

 private:
  std::string stream_;
  std::vector<uint8_t> pieces_;
  size_t at_ = 0;
  size_t next_ = 0;
};

struct Expected {
  FrameStatus status;
  std::string body;
};

uint32_t LengthAt(const std::string& stream, size_t at) {
  uint32_t length = 0;
  for (int i = 3; i >= 0; --i) length = length << 8 | static_cast<uint8_t>(stream[at + i]);
  return length;
}

std::vector<Expected> Walk(const std::string& stream, uint32_t bound) {
  std::vector<Expected> frames;
  size_t at = 0;
  while (stream.size() - at >= 4) {
    uint32_t length = LengthAt(stream, at);
    if (length == 0 || stream.size() - at - 4 < length) break;
    if (length > bound) {
      frames.push_back({FrameStatus::Oversized, {}});
    } else {
      frames.push_back({FrameStatus::Body, stream.substr(at + 4, length)});
    }
    at += 4 + size_t{length};
  }
  frames.push_back({FrameStatus::Ended, {}});
  return frames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  // A small bound reaches the skipping path without 64 MiB streams; the real
  // bound is the ceiling.
  uint32_t bound = input.ConsumeIntegralInRange<uint32_t>(0, 4096);
  std::vector<uint8_t> pieces = input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, 8));
  std::string stream = input.ConsumeRemainingBytesAsString();
  FuzzCheck(bound <= MAX_INCOMING_FRAME, "bound");

  std::vector<Expected> expected = Walk(stream, bound);
  ChoppedSource source(stream, pieces);
  for (const Expected& frame : expected) {
    FrameHeader header = ReadFrameLength(source);
    if (header.status == FrameStatus::Ended) {
      FuzzCheck(frame.status == FrameStatus::Ended, "the stream ended early");
      return 0;
    }
    std::unique_ptr<std::string> body;
    FrameStatus status = ReadFrameBody(source, header.length, bound, body);
    FuzzCheck(status == frame.status, "frame status");
    FuzzCheck((status == FrameStatus::Body) == (body != nullptr), "a body exactly when the status says so");
    if (body) FuzzCheck(*body == frame.body, "frame body");
    if (status == FrameStatus::Ended) return 0;
  }
  FuzzCheck(false, "more frames read than the stream holds");
  return 0;
}
