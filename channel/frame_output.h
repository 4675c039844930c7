#pragma once
#include <cstddef>
#include <string>

// Where outgoing frames are written. Write returns how many bytes it took, at
// most `size`; 0 means the write failed.
class IByteSink {
 public:
  virtual ~IByteSink() = default;
  virtual size_t Write(const void* data, size_t size) = 0;
};

// Writes whole frames and stops for good at the first write that fails: a
// length without its whole body would make Chrome read every later frame
// from the wrong place.
class FrameOutput {
 public:
  explicit FrameOutput(IByteSink& sink) : sink_(sink) {}

  // False when this frame, or one before it, could not be written whole;
  // then nothing is written.
  bool Write(const std::string& body);
  bool Broken() const { return broken_; }

 private:
  bool WriteAll(const void* data, size_t size);

  IByteSink& sink_;
  bool broken_ = false;
};
