#pragma once
#include <windows.h>

#include <string>

#include "atl/handle.h"

// The server end of a named pipe opened for overlapped I/O, as Chrome opens
// both of its ends. Each call waits for its own operation to finish.
class COverlappedPipe {
 public:
  // One instance of a byte pipe; `direction` is PIPE_ACCESS_INBOUND or
  // PIPE_ACCESS_OUTBOUND. Invalid when it cannot be created (GetLastError).
  COverlappedPipe(const std::wstring& name, DWORD direction);
  bool IsValid() const { return pipe_.IsValid() && event_.IsValid(); }

  // Waits until a client has opened the pipe. False when `process` ends
  // first or the wait fails.
  bool WaitForClient(HANDLE process);
  // Reads what has arrived, up to `size` bytes; 0 once the client has closed
  // its end (or on any other failure).
  DWORD Read(void* buffer, DWORD size);
  // Writes all of `data`; false when the client has gone.
  bool Write(const void* data, DWORD size);
  void Close() { pipe_.Close(); }

 private:
  // Waits for an operation that `started` reports on; its byte count.
  bool Finish(BOOL started, OVERLAPPED& overlapped, DWORD* transferred);
  OVERLAPPED Operation() const;

  CHandle pipe_;
  CHandle event_;
};
