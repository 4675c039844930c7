#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

// While more than this waits for the window thread, the reader reads no
// further: the pipe, and Chrome behind it, hold the rest. With the frame
// being read, received bodies then take at most this plus one frame.
inline constexpr uint64_t BYTES_IN_FLIGHT_BOUND = 128ull * 1024u * 1024u;

// The bytes of received bodies from their reading until their handling ends.
// The reader thread adds, the window thread takes away.
class BytesInFlight {
 public:
  explicit BytesInFlight(uint64_t bound = BYTES_IN_FLIGHT_BOUND) : bound_(bound) {}
  bool MayReadMore() const { return waiting_.load() <= bound_; }
  uint64_t Waiting() const { return waiting_.load(); }
  void Add(uint64_t bytes) { waiting_.fetch_add(bytes); }
  void Remove(uint64_t bytes) { waiting_.fetch_sub(bytes); }

 private:
  std::atomic<uint64_t> waiting_{0};
  const uint64_t bound_;
};

// One body's share of the count, given back when the body is done with,
// wherever that is (handled, or dropped with a post that failed).
class InFlightShare {
 public:
  InFlightShare(std::shared_ptr<BytesInFlight> count, uint64_t bytes);
  ~InFlightShare();
  InFlightShare(const InFlightShare&) = delete;
  InFlightShare& operator=(const InFlightShare&) = delete;

 private:
  std::shared_ptr<BytesInFlight> count_;
  uint64_t bytes_;
};

// What each waiting frame is charged beside its body: the posted message,
// the body's allocation and their share of the system's queue cost some
// hundred bytes whatever the body, so a flood of small frames is bounded
// too (to 32,768 waiting frames).
inline constexpr uint64_t FRAME_CHARGE = 4096;

// What the reader hands the window thread for each frame.
struct ReceivedBody {
  ReceivedBody(std::string body, std::shared_ptr<BytesInFlight> count)
      : share(std::move(count), body.size() + FRAME_CHARGE), text(std::move(body)) {}
  InFlightShare share;
  std::string text;
};
