#include "channel/frame.h"

#include <memory>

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

FrameStatus ReadFrameBody(IByteSource& source, uint32_t length, uint32_t maxLength,
                          std::unique_ptr<std::string>& body) {
  body.reset();
  if (length > maxLength) {
    char chunk[64 * 1024];
    uint32_t left = length;
    while (left > 0) {
      uint32_t part = left < sizeof chunk ? left : static_cast<uint32_t>(sizeof chunk);
      if (!ReadExactly(source, chunk, part)) return FrameStatus::Ended;
      left -= part;
    }
    return FrameStatus::Oversized;
  }
  auto text = std::make_unique<std::string>(length, '\0');
  if (!ReadExactly(source, text->data(), length)) return FrameStatus::Ended;
  body = std::move(text);
  return FrameStatus::Body;
}
