// The reader loops over a real Windows pipe.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "channel/bytes_in_flight.h"
#include "channel/frame.h"
#include "channel/stdio_channel_win.h"

namespace {

struct Posted {
  UINT message;
  std::string body;
  LPARAM value;
};

class ReadLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(::CreatePipe(&readEnd_, &writeEnd_, nullptr, 1 << 20));
    state_.input.Attach(readEnd_);  // the state closes it
    state_.stopEvent.Attach(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    state_.receiver = 1234;
    state_.post = [this](UINT message, WPARAM wParam, LPARAM lParam) {
      EXPECT_EQ(wParam, 1234u);
      std::lock_guard<std::mutex> lock(mutex_);
      Posted p{message, "", lParam};
      if (message == WM_NM_RECEIVED) {
        std::unique_ptr<ReceivedBody> received(reinterpret_cast<ReceivedBody*>(lParam));
        p.body = received->text;
      }
      posted_.push_back(p);
      return PostResult::Posted;
    };
  }
  void TearDown() override {
    if (writeEnd_ != nullptr) ::CloseHandle(writeEnd_);
  }
  void Write(const std::string& bytes) {
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(writeEnd_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    ASSERT_EQ(written, bytes.size());
  }
  void CloseWriteEnd() {
    ::CloseHandle(writeEnd_);
    writeEnd_ = nullptr;
  }
  std::vector<Posted> Snapshot() {
    std::lock_guard<std::mutex> lock(mutex_);
    return posted_;
  }
  bool WaitForPosts(size_t count, DWORD timeoutMs) {
    for (DWORD waited = 0; waited < timeoutMs; waited += 5) {
      if (Snapshot().size() >= count) return true;
      ::Sleep(5);
    }
    return false;
  }

  HANDLE readEnd_ = nullptr;
  HANDLE writeEnd_ = nullptr;
  ReaderState state_;
  std::mutex mutex_;
  std::vector<Posted> posted_;
};

TEST_F(ReadLoopTest, PollingLoopPostsFramesInOrderAndEndsWhenTheWriterCloses) {
  std::thread reader([this] { PollingReadLoop(state_); });
  Write(EncodeFrame("one") + EncodeFrame("two"));
  ASSERT_TRUE(WaitForPosts(2, 5000));
  ::Sleep(50);  // a few empty polls in between
  Write(EncodeFrame("three"));
  ASSERT_TRUE(WaitForPosts(3, 5000));
  CloseWriteEnd();
  reader.join();
  auto posted = Snapshot();
  ASSERT_EQ(posted.size(), 4u);
  EXPECT_EQ(posted[0].body, "one");
  EXPECT_EQ(posted[1].body, "two");
  EXPECT_EQ(posted[2].body, "three");
  EXPECT_EQ(posted[3].message, WM_NM_CLOSED);
}

TEST_F(ReadLoopTest, PollingLoopReadsAFrameThatArrivesInPieces) {
  std::thread reader([this] { PollingReadLoop(state_); });
  std::string frame = EncodeFrame("{\"type\":\"PING\"}");
  Write(frame.substr(0, 2));
  ::Sleep(30);
  Write(frame.substr(2, 7));
  ::Sleep(30);
  Write(frame.substr(9));
  ASSERT_TRUE(WaitForPosts(1, 5000));
  CloseWriteEnd();
  reader.join();
  auto posted = Snapshot();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].body, "{\"type\":\"PING\"}");
}

TEST_F(ReadLoopTest, PollingLoopStopsWithinOneWaitOfTheStopEvent) {
  std::thread reader([this] { PollingReadLoop(state_); });
  ::Sleep(50);
  RequestStop(state_);
  reader.join();  // would hang if the stop were not seen
  auto posted = Snapshot();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].message, WM_NM_CLOSED);
}

TEST_F(ReadLoopTest, BlockingLoopLeavesTheBodyUnreadOnceStopped) {
  std::thread reader([this] { BlockingReadLoop(state_); });
  Write(EncodeFrame("first"));
  ASSERT_TRUE(WaitForPosts(1, 5000));
  RequestStop(state_);
  Write(EncodeFrame("second"));
  reader.join();
  auto posted = Snapshot();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].body, "first");
  EXPECT_EQ(posted[1].message, WM_NM_CLOSED);
  DWORD available = 0;
  ASSERT_TRUE(::PeekNamedPipe(readEnd_, nullptr, 0, nullptr, &available, nullptr));
  EXPECT_EQ(available, 6u) << "the body of the frame after the stop stays in the pipe";
}

TEST_F(ReadLoopTest, OversizedFrameIsReportedAndTheNextOneRead) {
  std::thread reader([this] { BlockingReadLoop(state_); });
  const uint32_t length = MAX_INCOMING_FRAME + 1;
  std::string announced = EncodeFrame("");
  EncodeLength(length, reinterpret_cast<unsigned char*>(announced.data()));
  Write(announced);
  std::string chunk(1 << 20, 'x');
  uint32_t left = length;
  while (left > 0) {
    uint32_t part = left < chunk.size() ? left : static_cast<uint32_t>(chunk.size());
    Write(chunk.substr(0, part));
    left -= part;
  }
  Write(EncodeFrame("after"));
  CloseWriteEnd();
  reader.join();
  auto posted = Snapshot();
  ASSERT_EQ(posted.size(), 3u);
  EXPECT_EQ(posted[0].message, WM_NM_TOO_LONG);
  EXPECT_EQ(static_cast<uint32_t>(posted[0].value), length);
  EXPECT_EQ(posted[1].body, "after");
  EXPECT_EQ(posted[2].message, WM_NM_CLOSED);
}

// A full queue refuses posts for a while: each is tried again, and nothing
// is lost or reordered, in either loop.
TEST_F(ReadLoopTest, RefusedPostsAreTriedAgainUntilTheyGoThrough) {
  using Loop = void (*)(ReaderState&);
  for (Loop loop : {Loop{BlockingReadLoop}, Loop{PollingReadLoop}}) {
    posted_.clear();
    if (writeEnd_ == nullptr) {
      ASSERT_TRUE(::CreatePipe(&readEnd_, &writeEnd_, nullptr, 1 << 20));
      state_.input.Close();
      state_.input.Attach(readEnd_);
    }
    auto accept = state_.post;
    int refusalsLeft = 3;
    int attempts = 0;
    state_.post = [&](UINT message, WPARAM wParam, LPARAM lParam) {
      ++attempts;
      if (refusalsLeft > 0) {
        --refusalsLeft;
        return PostResult::Refused;
      }
      refusalsLeft = 3;
      return accept(message, wParam, lParam);
    };
    constexpr int FRAMES = 10;
    std::string frames;
    for (int i = 0; i < FRAMES; ++i) frames += EncodeFrame("frame " + std::to_string(i));
    Write(frames);
    CloseWriteEnd();
    std::thread reader([&] { loop(state_); });
    reader.join();
    state_.post = accept;
    auto posted = Snapshot();
    ASSERT_EQ(posted.size(), size_t{FRAMES + 1});
    for (int i = 0; i < FRAMES; ++i) EXPECT_EQ(posted[i].body, "frame " + std::to_string(i));
    EXPECT_EQ(posted[FRAMES].message, WM_NM_CLOSED);
    EXPECT_EQ(attempts, (FRAMES + 1) * 4);
  }
}

// Once the window is gone nobody takes the frames: the reader stops instead
// of waiting for ever, and a stop ends its waiting for a refused post.
TEST_F(ReadLoopTest, TheReaderGivesUpWhenTheWindowIsGoneOrAStopIsAsked) {
  int attempts = 0;
  state_.post = [&](UINT, WPARAM, LPARAM) {
    ++attempts;  // a body not taken stays the reader's to free
    return PostResult::ReceiverGone;
  };
  Write(EncodeFrame("first") + EncodeFrame("second"));
  std::thread reader([this] { BlockingReadLoop(state_); });
  reader.join();
  EXPECT_EQ(attempts, 2) << "the body once, then the close notice";
  DWORD available = 0;
  ASSERT_TRUE(::PeekNamedPipe(readEnd_, nullptr, 0, nullptr, &available, nullptr));
  EXPECT_EQ(available, EncodeFrame("second").size());

  state_.post = [](UINT, WPARAM, LPARAM) { return PostResult::Refused; };
  std::thread refused([this] { BlockingReadLoop(state_); });
  ::Sleep(50);
  RequestStop(state_);
  refused.join();  // would hang if the stop were not seen
}

// Bodies that the window thread has not finished with count against a bound:
// past it the reader reads nothing more, and the pipe holds the rest until
// a body is done with.
TEST_F(ReadLoopTest, TheReaderWaitsWhileMoreThanItsBoundOfBodiesIsUnhandled) {
  const std::string body(60, 'b');
  state_.inFlight = std::make_shared<BytesInFlight>(FRAME_CHARGE + 100);
  std::vector<std::unique_ptr<ReceivedBody>> held;  // taken, not yet handled
  state_.post = [&](UINT message, WPARAM, LPARAM lParam) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (message == WM_NM_RECEIVED) held.emplace_back(reinterpret_cast<ReceivedBody*>(lParam));
    posted_.push_back(Posted{message, "", lParam});
    return PostResult::Posted;
  };
  const std::string frame = EncodeFrame(body);
  Write(frame + frame + frame + frame);
  std::thread reader([this] { BlockingReadLoop(state_); });
  ASSERT_TRUE(WaitForPosts(2, 5000));
  ::Sleep(100);
  DWORD available = 0;
  ASSERT_TRUE(::PeekNamedPipe(readEnd_, nullptr, 0, nullptr, &available, nullptr));
  EXPECT_EQ(Snapshot().size(), 2u) << "one body and its charge are within the bound, two are past it";
  EXPECT_EQ(available, 2 * frame.size());
  EXPECT_EQ(state_.inFlight->Waiting(), 2 * (60 + FRAME_CHARGE));

  {
    std::lock_guard<std::mutex> lock(mutex_);
    held.erase(held.begin());  // the window thread is done with the first
  }
  ASSERT_TRUE(WaitForPosts(3, 5000));
  ::Sleep(100);
  EXPECT_EQ(Snapshot().size(), 3u);
  ASSERT_TRUE(::PeekNamedPipe(readEnd_, nullptr, 0, nullptr, &available, nullptr));
  EXPECT_EQ(available, frame.size());

  RequestStop(state_);  // ends its wait for room
  reader.join();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    held.clear();
  }
  EXPECT_EQ(state_.inFlight->Waiting(), 0u);
}

// Each frame is charged a fixed cost beside its body, so the bound holds a
// flood of one-byte frames to a few ten thousand, not a hundred million.
TEST_F(ReadLoopTest, AFloodOfSmallFramesStopsAtTheBound) {
  std::vector<std::unique_ptr<ReceivedBody>> held;
  state_.post = [&](UINT message, WPARAM, LPARAM lParam) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (message == WM_NM_RECEIVED) held.emplace_back(reinterpret_cast<ReceivedBody*>(lParam));
    posted_.push_back(Posted{message, "", lParam});
    return PostResult::Posted;
  };
  const size_t mostWaiting = BYTES_IN_FLIGHT_BOUND / (1 + FRAME_CHARGE) + 1;
  std::string flood;
  for (size_t i = 0; i < mostWaiting + 100; ++i) flood += EncodeFrame("x");
  std::thread writer([&] { Write(flood); });
  std::thread reader([this] { BlockingReadLoop(state_); });
  ASSERT_TRUE(WaitForPosts(mostWaiting, 60000));
  ::Sleep(200);
  EXPECT_EQ(Snapshot().size(), mostWaiting);
  EXPECT_LE(state_.inFlight->Waiting(), BYTES_IN_FLIGHT_BOUND + 1 + FRAME_CHARGE);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    held.clear();  // the window thread catches up
  }
  ASSERT_TRUE(WaitForPosts(mostWaiting + 100, 10000));
  writer.join();
  RequestStop(state_);
  CloseWriteEnd();
  reader.join();
  std::lock_guard<std::mutex> lock(mutex_);
  held.clear();
}

}  // namespace
