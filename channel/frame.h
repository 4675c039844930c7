#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// A frame is a 4-byte little-endian byte count followed by that many bytes.

// Chrome's own bound for a message to a host; a longer announced frame is
// skipped, never allocated.
inline constexpr uint32_t MAX_INCOMING_FRAME = 64u * 1024u * 1024u;
// Chrome closes the channel when a frame from the host is longer than this.
inline constexpr uint32_t MAX_OUTGOING_FRAME = 1024u * 1024u;

void EncodeLength(uint32_t length, unsigned char out[4]);
uint32_t DecodeLength(const unsigned char in[4]);
std::string EncodeFrame(const std::string& body);

// Where frames are read from. Read returns the number of bytes read, at most
// `size`; 0 means the stream has ended or failed.
class IByteSource {
 public:
  virtual ~IByteSource() = default;
  virtual size_t Read(void* buffer, size_t size) = 0;
};

// Reads until `size` bytes have arrived; false if the stream ends first.
bool ReadExactly(IByteSource& source, void* buffer, size_t size);

enum class FrameStatus {
  Body,           // `body` holds a whole frame
  Oversized,      // a frame longer than the bound was read and thrown away
  Unallocatable,  // no memory for the body: it was read and thrown away
  Ended,          // the stream ended (or the frame was empty or cut short)
};

struct FrameHeader {
  FrameStatus status;
  uint32_t length;
};

// Reads the 4-byte length. Ended if the stream ends inside it or the
// announced length is 0 (an empty body reads as nothing, like the end).
FrameHeader ReadFrameLength(IByteSource& source);

// A string of `length` zero bytes, or null when there is no memory for it
// (a large body in a fragmented 32-bit address space).
std::unique_ptr<std::string> AllocateBody(uint32_t length);
using BodyAllocator = std::unique_ptr<std::string> (*)(uint32_t length);

// Reads the body announced by `length` into a string from `allocate`, or
// throws away in small chunks a body longer than `maxLength` or one that no
// memory can hold, so the stream stays in step. Returns Body with `body` set,
// Oversized, Unallocatable, or Ended (with `body` empty).
FrameStatus ReadFrameBody(IByteSource& source, uint32_t length, uint32_t maxLength,
                          std::unique_ptr<std::string>& body, BodyAllocator allocate = AllocateBody);
