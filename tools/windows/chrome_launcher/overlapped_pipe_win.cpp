#include "tools/windows/chrome_launcher/overlapped_pipe_win.h"

namespace {

// Chrome's values: one instance, the system's buffer size, and the time-out
// that a client's WaitNamedPipe uses by default.
constexpr DWORD PIPE_BUFFER_SIZE = 0;
constexpr DWORD PIPE_DEFAULT_TIMEOUT_MS = 5000;

}  // namespace

COverlappedPipe::COverlappedPipe(const std::wstring& name, DWORD direction)
    : pipe_(::CreateNamedPipeW(name.c_str(), direction | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                               PIPE_TYPE_BYTE, 1, PIPE_BUFFER_SIZE, PIPE_BUFFER_SIZE, PIPE_DEFAULT_TIMEOUT_MS,
                               nullptr)),
      event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

OVERLAPPED COverlappedPipe::Operation() const {
  OVERLAPPED overlapped{};
  overlapped.hEvent = event_.Get();
  return overlapped;
}

bool COverlappedPipe::Finish(BOOL started, OVERLAPPED& overlapped, DWORD* transferred) {
  if (!started && ::GetLastError() != ERROR_IO_PENDING) return false;
  return ::GetOverlappedResult(pipe_.Get(), &overlapped, transferred, TRUE) != FALSE;
}

bool COverlappedPipe::WaitForClient(HANDLE process) {
  OVERLAPPED overlapped = Operation();
  if (::ConnectNamedPipe(pipe_.Get(), &overlapped)) return true;
  switch (::GetLastError()) {
    case ERROR_PIPE_CONNECTED:
      return true;
    case ERROR_IO_PENDING:
      break;
    default:
      return false;
  }
  HANDLE waits[] = {event_.Get(), process};
  DWORD ignored = 0;
  if (::WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0)
    return ::GetOverlappedResult(pipe_.Get(), &overlapped, &ignored, FALSE) != FALSE;
  // The operation must be over before its OVERLAPPED goes out of scope.
  ::CancelIo(pipe_.Get());
  ::GetOverlappedResult(pipe_.Get(), &overlapped, &ignored, TRUE);
  return false;
}

DWORD COverlappedPipe::Read(void* buffer, DWORD size) {
  OVERLAPPED overlapped = Operation();
  DWORD got = 0;
  if (!Finish(::ReadFile(pipe_.Get(), buffer, size, nullptr, &overlapped), overlapped, &got)) return 0;
  return got;
}

bool COverlappedPipe::Write(const void* data, DWORD size) {
  auto* at = static_cast<const char*>(data);
  while (size > 0) {
    OVERLAPPED overlapped = Operation();
    DWORD written = 0;
    if (!Finish(::WriteFile(pipe_.Get(), at, size, nullptr, &overlapped), overlapped, &written) || written == 0)
      return false;
    at += written;
    size -= written;
  }
  return true;
}
