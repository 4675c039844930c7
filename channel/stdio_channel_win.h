#pragma once
#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "atl/handle.h"
#include "channel/bytes_in_flight.h"
#include "channel/frame_output.h"
#include "channel/native_messaging_helper.h"
#include "channel/nm_window_win.h"

enum class PostResult {
  Posted,
  Refused,       // the receiver's queue is full for now
  ReceiverGone,  // the window no longer exists
};

// What the reader thread uses. It is shared between the thread and the
// channel, so the reader never touches the channel object itself, which may be
// destroyed at shutdown while the reader still waits in a read.
struct ReaderState {
  CHandle input;  // closed by the channel at shutdown, or with the state
  CHandle stopEvent;
  // Set together with stopEvent. The blocking loop looks at it between every
  // length and body, where asking the event would cost a server round trip
  // per frame under Wine.
  std::atomic<bool> stopping{false};
  // Hands one event to the window thread.
  std::function<PostResult(UINT message, WPARAM wParam, LPARAM lParam)> post;
  WPARAM receiver = 0;  // passed along with each post, never dereferenced here
  // Bodies posted and not yet handled; past its bound the reader waits.
  std::shared_ptr<BytesInFlight> inFlight = std::make_shared<BytesInFlight>();
};

// Hands `message` to the window thread. A post that is refused (the window's
// queue is full) is tried again while the window exists and no stop is asked
// for; meanwhile nothing is read, so the pipe fills and Chrome holds the rest.
// False if it was never posted.
bool Deliver(ReaderState& state, UINT message, LPARAM lParam);

// Asks the loops to stop: the blocking one after the next length, the
// polling one within one wait.
void RequestStop(ReaderState& state);

// Both loops end by posting WM_NM_CLOSED.
void BlockingReadLoop(ReaderState& state);
void PollingReadLoop(ReaderState& state);
// Windows XP and older: their pipes need the polling loop.
bool UsePollingLoop();

// The stdio side of the channel: the reader thread posting frames to the
// message window, and the writing of frames to standard output.
class StdioChannel : public IFrameWriter {
 public:
  StdioChannel(HANDLE input, HANDLE output);
  ~StdioChannel() override;
  StdioChannel(const StdioChannel&) = delete;
  StdioChannel& operator=(const StdioChannel&) = delete;

  // Creates the message window and starts the reader thread. When either
  // cannot be made nothing can be received: the failure's report comes back.
  std::optional<std::string> Start(CNativeMessagingHelper* receiver);
  // Tells the reader to stop and closes the input; the reader is not waited for.
  void Stop();
  // After a write fails or is cut short nothing more is written, and the
  // receiver is told once that the channel has closed.
  bool WriteFrame(const std::string& body) override;

 private:
  class HandleByteSink : public IByteSink {
   public:
    explicit HandleByteSink(HANDLE handle) : handle_(handle) {}
    size_t Write(const void* data, size_t size) override;

   private:
    HANDLE handle_;
  };

  std::shared_ptr<ReaderState> reader_;
  HANDLE output_;
  HandleByteSink outputSink_;
  FrameOutput frames_;
  CNativeMessagingHelper* receiver_ = nullptr;
  CNMWindow messageWindow_;
  CHandle readerThread_;
};
