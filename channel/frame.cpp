#include "channel/frame.h"

#include <memory>
#include <new>
#include <stdexcept>

void EncodeLength(uint32_t length, unsigned char out[4]) {
  out[0] = static_cast<unsigned char>(length);
  out[1] = static_cast<unsigned char>(length >> 8);
  out[2] = static_cast<unsigned char>(length >> 16);
  out[3] = static_cast<unsigned char>(length >> 24);
}

uint32_t DecodeLength(const unsigned char in[4]) {
  return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 |
         static_cast<uint32_t>(in[2]) << 16 | static_cast<uint32_t>(in[3]) << 24;
}

std::string EncodeFrame(const std::string& body) {
  unsigned char length[4];
  EncodeLength(static_cast<uint32_t>(body.size()), length);
  std::string frame(reinterpret_cast<const char*>(length), 4);
  frame += body;
  return frame;
}

bool ReadExactly(IByteSource& source, void* buffer, size_t size) {
  auto* at = static_cast<unsigned char*>(buffer);
  while (size > 0) {
    size_t got = source.Read(at, size);
    if (got == 0 || got > size) return false;
    at += got;
    size -= got;
  }
  return true;
}

FrameHeader ReadFrameLength(IByteSource& source) {
  unsigned char bytes[4];
  if (!ReadExactly(source, bytes, sizeof bytes)) return {FrameStatus::Ended, 0};
  uint32_t length = DecodeLength(bytes);
  if (length == 0) return {FrameStatus::Ended, 0};
  return {FrameStatus::Body, length};
}

std::unique_ptr<std::string> AllocateBody(uint32_t length) {
  try {
    return std::make_unique<std::string>(length, '\0');
  } catch (const std::bad_alloc&) {
    return nullptr;
  } catch (const std::length_error&) {
    return nullptr;
  }
}

namespace {

bool SkipBytes(IByteSource& source, uint32_t length) {
  char chunk[64 * 1024];
  uint32_t left = length;
  while (left > 0) {
    uint32_t part = left < sizeof chunk ? left : static_cast<uint32_t>(sizeof chunk);
    if (!ReadExactly(source, chunk, part)) return false;
    left -= part;
  }
  return true;
}

}  // namespace

FrameStatus ReadFrameBody(IByteSource& source, uint32_t length, uint32_t maxLength,
                          std::unique_ptr<std::string>& body, BodyAllocator allocate) {
  body.reset();
  if (length > maxLength) return SkipBytes(source, length) ? FrameStatus::Oversized : FrameStatus::Ended;
  std::unique_ptr<std::string> text = allocate(length);
  if (!text) return SkipBytes(source, length) ? FrameStatus::Unallocatable : FrameStatus::Ended;
  if (!ReadExactly(source, text->data(), length)) return FrameStatus::Ended;
  body = std::move(text);
  return FrameStatus::Body;
}
