#include "host_process.h"

#include <cstdint>

#include "line_buffer.h"

// The parts that do not depend on how the process was started: framing,
// lines, and the end of the process.

namespace {

uint32_t LengthOf(const std::string& bytes) {
  auto b = reinterpret_cast<const unsigned char*>(bytes.data());
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
         static_cast<uint32_t>(b[3]) << 24;
}

}  // namespace

double SecondsSinceStart() {
  static const auto start = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

HostProcess::~HostProcess() {
  CloseInput();
  if (!exitCode_ && !Wait(std::chrono::milliseconds(5000))) Kill();
  CloseOutput();
}

bool HostProcess::Send(const std::string& body) {
  uint32_t n = static_cast<uint32_t>(body.size());
  char length[4] = {static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16),
                    static_cast<char>(n >> 24)};
  // One write, as Chrome sends a message: the length and the body together.
  std::string frame(length, 4);
  frame += body;
  return SendRaw(frame);
}

HostProcess::ReadStatus HostProcess::ReadFrame(std::string& body, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (pending_.size() >= 4) {
      uint32_t length = LengthOf(pending_);
      if (pending_.size() - 4 >= length) {
        body = pending_.substr(4, length);
        pending_.erase(0, 4 + static_cast<size_t>(length));
        return ReadStatus::Frame;
      }
    }
    ReadStatus status = ReadMore(deadline);
    if (status != ReadStatus::Frame) return status;
  }
}

HostProcess::ReadStatus HostProcess::ReadLine(std::string& line, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (TakeLine(pending_, line)) return ReadStatus::Frame;
    ReadStatus status = ReadMore(deadline);
    if (status != ReadStatus::Frame) return status;
  }
}
