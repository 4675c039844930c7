#include "channel/frame_output.h"

#include <cstdint>

#include "channel/frame.h"

bool FrameOutput::Write(const std::string& body) {
  if (broken_) return false;
  unsigned char length[4];
  EncodeLength(static_cast<uint32_t>(body.size()), length);
  broken_ = !WriteAll(length, sizeof length) || !WriteAll(body.data(), body.size());
  return !broken_;
}

// A write that takes only part of what it is given goes on with the rest.
bool FrameOutput::WriteAll(const void* data, size_t size) {
  auto* at = static_cast<const char*>(data);
  while (size > 0) {
    size_t written = sink_.Write(at, size);
    if (written == 0 || written > size) return false;
    at += written;
    size -= written;
  }
  return true;
}
