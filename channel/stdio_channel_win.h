#pragma once
#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "atl/handle.h"
#include "channel/native_messaging_helper.h"
#include "channel/nm_window_win.h"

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
  // Hands one event to the window thread; false if it could not be posted.
  std::function<bool(UINT message, WPARAM wParam, LPARAM lParam)> post;
  WPARAM receiver = 0;  // passed along with each post, never dereferenced here
};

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

  // Creates the message window and starts the reader thread.
  void Start(CNativeMessagingHelper* receiver);
  // Tells the reader to stop and closes the input; the reader is not waited for.
  void Stop();
  bool WriteFrame(const std::string& body) override;

 private:
  std::shared_ptr<ReaderState> reader_;
  HANDLE output_;
  CNMWindow messageWindow_;
  CHandle readerThread_;
};
