#include "channel/stdio_channel_win.h"

#include "atl/library.h"
#include "channel/backoff.h"
#include "channel/frame.h"

namespace {

class HandleByteSource : public IByteSource {
 public:
  explicit HandleByteSource(HANDLE handle) : handle_(handle) {}
  size_t Read(void* buffer, size_t size) override {
    DWORD want = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD got = 0;
    if (!::ReadFile(handle_, buffer, want, &got, nullptr)) return 0;
    return got;
  }

 private:
  HANDLE handle_;
};

bool StopRequested(const ReaderState& state, DWORD waitMs) {
  return ::WaitForSingleObject(state.stopEvent.Get(), waitMs) == WAIT_OBJECT_0;
}

enum class ReadOutcome { Continue, Stop };

// Reads one whole frame and hands it on. The blocking loop looks at the stop
// event between the length and the body, leaving the body unread.
ReadOutcome ReadAndPostFrame(ReaderState& state, IByteSource& source, bool stopAfterLength) {
  FrameHeader header = ReadFrameLength(source);
  if (header.status == FrameStatus::Ended) return ReadOutcome::Stop;
  if (stopAfterLength && state.stopping.load()) return ReadOutcome::Stop;
  std::string* body = nullptr;
  switch (ReadFrameBody(source, header.length, MAX_INCOMING_FRAME, &body)) {
    case FrameStatus::Body:
      if (!state.post(WM_NM_RECEIVED, state.receiver, reinterpret_cast<LPARAM>(body))) delete body;
      return ReadOutcome::Continue;
    case FrameStatus::Oversized:
      state.post(WM_NM_DROPPED, state.receiver, static_cast<LPARAM>(header.length));
      return ReadOutcome::Continue;
    case FrameStatus::Ended:
      break;
  }
  return ReadOutcome::Stop;
}

bool BytesAvailable(HANDLE input, DWORD* available) {
  *available = 0;
  return ::PeekNamedPipe(input, nullptr, 0, nullptr, available, nullptr) != FALSE;
}

DWORD WINAPI ReaderThreadProc(void* parameter) {
  std::unique_ptr<std::shared_ptr<ReaderState>> owner(static_cast<std::shared_ptr<ReaderState>*>(parameter));
  ReaderState& state = **owner;
  if (UsePollingLoop()) {
    PollingReadLoop(state);
  } else {
    BlockingReadLoop(state);
  }
  return 0;
}

}  // namespace

void RequestStop(ReaderState& state) {
  state.stopping.store(true);
  ::SetEvent(state.stopEvent.Get());
}

void BlockingReadLoop(ReaderState& state) {
  HandleByteSource source(state.input);
  while (ReadAndPostFrame(state, source, true) == ReadOutcome::Continue) {
  }
  state.post(WM_NM_CLOSED, state.receiver, 0);
}

void PollingReadLoop(ReaderState& state) {
  HandleByteSource source(state.input);
  PollBackoff backoff;
  DWORD available = 0;
  bool open = BytesAvailable(state.input, &available);
  while (open) {
    if (StopRequested(state, 0)) break;
    if (available > 0) {
      // The peek only says that a frame has begun; the reads wait for the rest.
      if (ReadAndPostFrame(state, source, false) == ReadOutcome::Stop) break;
      backoff.Reset();
    } else {
      if (StopRequested(state, backoff.WaitMs())) break;
      backoff.OnEmptyPoll();
    }
    open = BytesAvailable(state.input, &available);
  }
  state.post(WM_NM_CLOSED, state.receiver, 0);
}

bool UsePollingLoop() {
  OSVERSIONINFOW version = {};
  version.dwOSVersionInfoSize = sizeof version;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (!::GetVersionExW(&version)) return false;
#pragma GCC diagnostic pop
  return version.dwMajorVersion <= 5;
}

StdioChannel::StdioChannel(HANDLE input, HANDLE output) : reader_(std::make_shared<ReaderState>()), output_(output) {
  reader_->input = input;
  reader_->stopEvent.Attach(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
}

StdioChannel::~StdioChannel() {
  // The reader may still be blocked in a read: it keeps its own reference to
  // the shared state, and posts to a window that no longer exists fail.
  messageWindow_.Destroy();
}

void StdioChannel::Start(CNativeMessagingHelper* receiver) {
  HWND window = messageWindow_.Create();
  reader_->receiver = reinterpret_cast<WPARAM>(receiver);
  reader_->post = [window](UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostMessageW(window, message, wParam, lParam) != FALSE;
  };
  auto* threadShare = new std::shared_ptr<ReaderState>(reader_);
  HANDLE thread = ::CreateThread(nullptr, 0, ReaderThreadProc, threadShare, 0, nullptr);
  if (thread == nullptr) {
    delete threadShare;
    return;
  }
  readerThread_.Attach(thread);
}

void StdioChannel::Stop() {
  if (readerThread_) {
    // A synchronous read on a pipe may hold up CloseHandle; cancel it first.
    // Windows XP cannot, but there the polling loop only reads once a frame
    // has begun.
    using CancelSynchronousIoFunction = BOOL(WINAPI*)(HANDLE);
    auto cancel = FindExport<CancelSynchronousIoFunction>(::GetModuleHandleW(L"kernel32.dll"), "CancelSynchronousIo");
    if (cancel != nullptr) cancel(readerThread_.Get());
    readerThread_.Close();
    RequestStop(*reader_);
    // The reader works on its own copy of the handle value.
    if (reader_->input != INVALID_HANDLE_VALUE && reader_->input != nullptr) ::CloseHandle(reader_->input);
  }
}

namespace {

bool WriteAll(HANDLE handle, const void* data, size_t size) {
  auto* at = static_cast<const char*>(data);
  while (size > 0) {
    DWORD written = 0;
    if (!::WriteFile(handle, at, static_cast<DWORD>(size), &written, nullptr) || written == 0) return false;
    at += written;
    size -= written;
  }
  return true;
}

}  // namespace

bool StdioChannel::WriteFrame(const std::string& body) {
  unsigned char length[4];
  EncodeLength(static_cast<uint32_t>(body.size()), length);
  if (!WriteAll(output_, length, sizeof length)) return false;
  if (!WriteAll(output_, body.data(), body.size())) return false;
  ::FlushFileBuffers(output_);
  return true;
}
