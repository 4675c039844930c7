#include "channel/stdio_channel_win.h"

#include "atl/library.h"
#include "atl/system_error_text_win.h"
#include "channel/backoff.h"
#include "channel/failure_reports.h"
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

// Waits while more than the bound of received bodies waits for the window
// thread. False when a stop is asked for meanwhile.
bool WaitForRoom(ReaderState& state) {
  // Short enough not to keep frames waiting once the window thread catches up.
  constexpr DWORD ROOM_WAIT_MS = 10;
  while (!state.inFlight->MayReadMore()) {
    if (state.stopping.load() || StopRequested(state, ROOM_WAIT_MS)) return false;
  }
  return true;
}

// Reads one whole frame and hands it on. The blocking loop looks at the stop
// event between the length and the body, leaving the body unread.
ReadOutcome ReadAndPostFrame(ReaderState& state, IByteSource& source, bool stopAfterLength) {
  if (!WaitForRoom(state)) return ReadOutcome::Stop;
  FrameHeader header = ReadFrameLength(source);
  if (header.status == FrameStatus::Ended) return ReadOutcome::Stop;
  if (stopAfterLength && state.stopping.load()) return ReadOutcome::Stop;
  std::unique_ptr<std::string> body;
  switch (ReadFrameBody(source, header.length, MAX_INCOMING_FRAME, body)) {
    case FrameStatus::Body: {
      auto received = std::make_unique<ReceivedBody>(std::move(*body), state.inFlight);
      body.reset();
      // The window thread owns the body once it has been posted.
      if (!Deliver(state, WM_NM_RECEIVED, reinterpret_cast<LPARAM>(received.get()))) return ReadOutcome::Stop;
      received.release();
      return ReadOutcome::Continue;
    }
    case FrameStatus::Oversized:
      return Deliver(state, WM_NM_TOO_LONG, static_cast<LPARAM>(header.length)) ? ReadOutcome::Continue
                                                                                 : ReadOutcome::Stop;
    case FrameStatus::Unallocatable:
      return Deliver(state, WM_NM_NO_MEMORY, static_cast<LPARAM>(header.length)) ? ReadOutcome::Continue
                                                                                  : ReadOutcome::Stop;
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

// Tells the window thread about a run of refused posts. Not tried again when
// refused itself: a report must not add to a queue that is full.
void PostRefusalNotice(HWND window, WPARAM receiver, const PostRefusals& refusals) {
  auto notice = std::make_unique<PostRefusals>(refusals);
  if (::PostMessageW(window, WM_NM_POST_REFUSED, receiver, reinterpret_cast<LPARAM>(notice.get()))) notice.release();
}

}  // namespace

bool Deliver(ReaderState& state, UINT message, LPARAM lParam) {
  // Long enough for the window thread to take a few messages, short enough
  // not to keep frames waiting.
  constexpr DWORD RETRY_WAIT_MS = 10;
  for (;;) {
    switch (state.post(message, state.receiver, lParam)) {
      case PostResult::Posted:
        return true;
      case PostResult::ReceiverGone:
        return false;
      case PostResult::Refused:
        break;
    }
    if (state.stopping.load() || StopRequested(state, RETRY_WAIT_MS)) return false;
  }
}

void RequestStop(ReaderState& state) {
  state.stopping.store(true);
  ::SetEvent(state.stopEvent.Get());
}

// Each loop reads with its own copy of the handle value: the channel closes
// the handle while a read may be waiting in it.
void BlockingReadLoop(ReaderState& state) {
  HandleByteSource source(state.input.Get());
  while (ReadAndPostFrame(state, source, true) == ReadOutcome::Continue) {
  }
  Deliver(state, WM_NM_CLOSED, 0);
}

void PollingReadLoop(ReaderState& state) {
  const HANDLE input = state.input.Get();
  HandleByteSource source(input);
  PollBackoff backoff;
  DWORD available = 0;
  bool open = BytesAvailable(input, &available);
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
    open = BytesAvailable(input, &available);
  }
  Deliver(state, WM_NM_CLOSED, 0);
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

StdioChannel::StdioChannel(HANDLE input, HANDLE output)
    : reader_(std::make_shared<ReaderState>()), output_(output), outputSink_(output), frames_(outputSink_) {
  reader_->input.Attach(input);
  reader_->stopEvent.Attach(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
}

StdioChannel::~StdioChannel() {
  // The reader may still be blocked in a read: it keeps its own reference to
  // the shared state, and posts to a window that no longer exists fail.
  messageWindow_.Destroy();
}

std::optional<std::string> StdioChannel::Start(CNativeMessagingHelper* receiver) {
  receiver_ = receiver;
  HWND window = messageWindow_.Create();
  if (window == nullptr) return StartupFailureText("creating the message window", DescribeLastError());
  reader_->receiver = reinterpret_cast<WPARAM>(receiver);
  // Only the reader thread calls it, so the tracker needs no lock.
  auto refusals = std::make_shared<PostRefusalTracker>();
  reader_->post = [window, refusals](UINT message, WPARAM wParam, LPARAM lParam) {
    if (!::PostMessageW(window, message, wParam, lParam)) {
      DWORD error = ::GetLastError();
      if (!::IsWindow(window)) return PostResult::ReceiverGone;
      refusals->OnRefused(error);
      return PostResult::Refused;
    }
    if (std::optional<PostRefusals> ended = refusals->OnPosted()) PostRefusalNotice(window, wParam, *ended);
    return PostResult::Posted;
  };
  auto* threadShare = new std::shared_ptr<ReaderState>(reader_);
  HANDLE thread = ::CreateThread(nullptr, 0, ReaderThreadProc, threadShare, 0, nullptr);
  if (thread == nullptr) {
    std::string report = StartupFailureText("starting the reader thread", DescribeLastError());
    delete threadShare;
    return report;
  }
  readerThread_.Attach(thread);
  return std::nullopt;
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
    reader_->input.Close();
  }
}

size_t StdioChannel::HandleByteSink::Write(const void* data, size_t size) {
  DWORD want = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
  DWORD written = 0;
  if (!::WriteFile(handle_, data, want, &written, nullptr)) return 0;
  return written;
}

bool StdioChannel::WriteFrame(const std::string& body) {
  const bool wasBroken = frames_.Broken();
  if (!frames_.Write(body)) {
    // Chrome's side of a broken channel goes too: end as at the end of input.
    if (!wasBroken && receiver_ != nullptr) receiver_->OnChannelClosed();
    return false;
  }
  ::FlushFileBuffers(output_);
  return true;
}
