// The channel as the extension sees it: frames, the envelope and the end of
// the stream, against the real host under Wine.
#include <gtest/gtest.h>

#include <thread>

#include "wine_host.h"

namespace {

using namespace std::chrono_literals;

class ChannelTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { prefix_ = new WinePrefix("e2e"); }
  static void TearDownTestSuite() {
    delete prefix_;
    prefix_ = nullptr;
  }
  void SetUp() override {
    host_ = StartHost(*prefix_);
    ExpectReady(*host_);
  }

  // Sends a PING with `callId` and returns every message up to its PONG.
  std::vector<Json::Value> UntilPong(const std::string& callId) {
    EXPECT_TRUE(host_->Send(R"({"type":"PING","_callId":")" + callId + "\"}"));
    std::vector<Json::Value> seen;
    Json::Value message;
    while (ReadMessage(*host_, message)) {
      seen.push_back(message);
      if (message["type"] == "PONG" && message["_responseId"] == callId) break;
    }
    return seen;
  }

  void ExpectExitZero() {
    std::optional<int> code = host_->Wait(30s);
    ASSERT_TRUE(code.has_value()) << "the host did not exit";
    EXPECT_EQ(*code, 0);
  }

  static WinePrefix* prefix_;
  std::unique_ptr<HostProcess> host_;
};

WinePrefix* ChannelTest::prefix_ = nullptr;

TEST_F(ChannelTest, ReadyIsTheStyledWriterTextByteForByte) {
  // SetUp checked the content; a fresh host shows the exact bytes.
  auto host = StartHost(*prefix_);
  std::string body;
  ASSERT_EQ(host->ReadFrame(body, 30s), HostProcess::ReadStatus::Frame);
  EXPECT_EQ(body, "{\n   \"type\" : \"READY\"\n}\n");
}

TEST_F(ChannelTest, PongCarriesTheCallIdOfEveryType) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"type":"PING","_callId":7})", R"({"_responseId":7,"type":"PONG"})"},
      {R"({"type":"PING","_callId":"abc"})", R"({"_responseId":"abc","type":"PONG"})"},
      {R"({"type":"PING","_callId":null})", R"({"_responseId":null,"type":"PONG"})"},
      {R"({"type":"PING","_callId":{"a":[1,2.5,{"b":false}]}})", R"({"_responseId":{"a":[1,2.5,{"b":false}]},"type":"PONG"})"},
      {R"({"type":"PING"})", R"({"type":"PONG"})"},
      {R"({"type":"PING","_responseId":3})", R"({"type":"PONG"})"},
  };
  for (const auto& [request, reply] : cases) {
    ASSERT_TRUE(host_->Send(request));
    Json::Value message;
    ASSERT_TRUE(ReadMessage(*host_, message));
    EXPECT_EQ(Compact(message), reply) << request;
  }
}

TEST_F(ChannelTest, TextThatIsNotJsonIsEchoedInDebugLogWithoutResponseId) {
  const std::string bodies[] = {R"({"type":"PING","_callId":9)", "nope", "\xff\xfe{\x01"};
  for (const std::string& body : bodies) {
    ASSERT_TRUE(host_->Send(body));
    std::string raw;
    ASSERT_EQ(host_->ReadFrame(raw, 20s), HostProcess::ReadStatus::Frame);
    Json::Value message = ParseJson(raw);  // valid JSON even for broken UTF-8
    EXPECT_EQ(message["type"], "DEBUG_LOG");
    EXPECT_FALSE(message.isMember("_responseId"));
    std::string text = message["text"].asString();
    EXPECT_EQ(text.rfind("Invalid JSON received: ", 0), 0u) << text;
    if (body[0] != '\xff') {
      EXPECT_EQ(text, "Invalid JSON received: " + body);
    }
  }
}

TEST_F(ChannelTest, TrailingTextAfterAValueIsAccepted) {
  ASSERT_TRUE(host_->Send(R"({"type":"PING","_callId":1} trailing {"type":"PING"})"));
  Json::Value message;
  ASSERT_TRUE(ReadMessage(*host_, message));
  EXPECT_EQ(Compact(message), R"({"_responseId":1,"type":"PONG"})");
  auto seen = UntilPong("next");
  EXPECT_EQ(seen.size(), 1u) << "the trailing text produced a message of its own";
}

TEST_F(ChannelTest, UnknownTypesAndCommandsWithoutReplyAreSilent) {
  for (const char* request : {R"({"type":"NO_SUCH_COMMAND","_callId":1})", R"({"type":"ping"})",
                              R"({"type":"OPTIONS","options":{"only-auto-urls":true}})",
                              R"({"type":"SHOW_IE_OPTIONS","_callId":2})", R"({"_callId":3})"}) {
    ASSERT_TRUE(host_->Send(request));
  }
  auto seen = UntilPong("after");
  ASSERT_EQ(seen.size(), 1u) << Compact(seen.front());
}

TEST_F(ChannelTest, ThreeFramesInOneBurstAreAnsweredInOrder) {
  std::string burst;
  for (int id = 1; id <= 3; ++id) {
    std::string body = R"({"type":"PING","_callId":)" + std::to_string(id) + "}";
    uint32_t n = static_cast<uint32_t>(body.size());
    burst += std::string{static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16),
                         static_cast<char>(n >> 24)};
    burst += body;
  }
  ASSERT_TRUE(host_->SendRaw(burst));
  for (int id = 1; id <= 3; ++id) {
    Json::Value message;
    ASSERT_TRUE(ReadMessage(*host_, message));
    EXPECT_EQ(message["_responseId"].asInt(), id);
  }
}

TEST_F(ChannelTest, EndOfStreamEndsTheHostAfterEveryEarlierFrameIsAnswered) {
  for (int id = 1; id <= 20; ++id) ASSERT_TRUE(host_->Send(R"({"type":"PING","_callId":)" + std::to_string(id) + "}"));
  host_->CloseInput();
  for (int id = 1; id <= 20; ++id) {
    Json::Value message;
    ASSERT_TRUE(ReadMessage(*host_, message));
    EXPECT_EQ(message["_responseId"].asInt(), id);
  }
  ExpectExitZero();
}

TEST_F(ChannelTest, AZeroLengthFrameEndsTheHostLikeTheEndOfTheStream) {
  ASSERT_TRUE(host_->Send(R"({"type":"PING","_callId":1})"));
  ASSERT_TRUE(host_->SendRaw(std::string(4, '\0')));
  Json::Value message;
  ASSERT_TRUE(ReadMessage(*host_, message));
  EXPECT_EQ(message["_responseId"].asInt(), 1);
  ExpectExitZero();
}

TEST_F(ChannelTest, AFrameCutShortByTheEndIsDropped) {
  for (const std::string& tail : {std::string("\x10\x00", 2), std::string("\x10\x00\x00\x00{\"type\"", 11)}) {
    auto host = StartHost(*prefix_);
    ExpectReady(*host);
    ASSERT_TRUE(host->SendRaw(tail));
    host->CloseInput();
    std::string body;
    EXPECT_EQ(host->ReadFrame(body, 30s), HostProcess::ReadStatus::Closed) << body;
    std::optional<int> code = host->Wait(30s);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0);
  }
}

TEST_F(ChannelTest, ShortWritesAreJoinedIntoOneFrame) {
  std::string body = R"({"type":"PING","_callId":"slow"})";
  std::string frame = std::string{static_cast<char>(body.size()), 0, 0, 0} + body;
  for (char c : frame) {
    ASSERT_TRUE(host_->SendRaw(std::string(1, c)));
    std::this_thread::sleep_for(2ms);
  }
  Json::Value message;
  ASSERT_TRUE(ReadMessage(*host_, message));
  EXPECT_EQ(Compact(message), R"({"_responseId":"slow","type":"PONG"})");
}

TEST_F(ChannelTest, FramesBeyondTheBoundAreSkippedAndTheStreamStaysInStep) {
  constexpr uint32_t bound = 64u * 1024u * 1024u;
  // Exactly at the bound: taken.
  std::string head = R"({"type":"PING","_callId":"big","pad":")";
  std::string atBound = head + std::string(bound - head.size() - 2, 'x') + "\"}";
  ASSERT_EQ(atBound.size(), bound);
  ASSERT_TRUE(host_->Send(atBound));
  Json::Value message;
  ASSERT_TRUE(ReadMessage(*host_, message, 60s));
  EXPECT_EQ(Compact(message), R"({"_responseId":"big","type":"PONG"})");

  // One byte more: skipped, reported, and the next frame is read in step.
  ASSERT_TRUE(host_->Send(atBound + " "));
  ASSERT_TRUE(ReadMessage(*host_, message, 60s));
  EXPECT_EQ(message["type"], "DEBUG_LOG");
  EXPECT_NE(message["text"].asString().find(std::to_string(bound + 1)), std::string::npos) << message["text"];
  auto seen = UntilPong("after");
  EXPECT_EQ(seen.size(), 1u);
}

// The window thread is busy with the large frame while the reader takes
// in the flood: more calls than a Windows message queue holds (10000) wait
// for it, and none may be lost.
TEST_F(ChannelTest, AFloodOfCallsQueuedBehindALargeFrameIsAnsweredInFull) {
  constexpr int CALLS = 12000;
  std::string head = R"({"type":"PING","_callId":"big","pad":")";
  std::string large = head + std::string(32 * 1024 * 1024, 'x') + "\"}";
  std::string flood;
  for (int id = 1; id <= CALLS; ++id) {
    std::string body = R"({"type":"PING","_callId":)" + std::to_string(id) + "}";
    uint32_t n = static_cast<uint32_t>(body.size());
    flood += std::string{static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16),
                         static_cast<char>(n >> 24)};
    flood += body;
  }
  bool sent = false;
  // The host stops reading while it catches up: the writing may wait.
  std::thread writer([&] { sent = host_->Send(large) && host_->SendRaw(flood); });
  Json::Value message;
  ASSERT_TRUE(ReadMessage(*host_, message, 120s));
  EXPECT_EQ(message["_responseId"], "big");
  int answered = 0;
  while (answered < CALLS && ReadMessage(*host_, message, 120s)) {
    if (message["_responseId"].asInt() != answered + 1) break;
    ++answered;
  }
  if (answered < CALLS) host_->Kill();  // so that a writer held up by the host ends
  writer.join();
  EXPECT_TRUE(sent);
  EXPECT_EQ(answered, CALLS) << Compact(message);
}

// Chrome's reading end is gone: the host writes nothing more and ends as at
// the end of its input, although that input stays open.
TEST_F(ChannelTest, AFailedWriteEndsTheHostWithExitCodeZero) {
  host_->CloseOutput();
  ASSERT_TRUE(host_->Send(R"({"type":"PING","_callId":1})"));
  ASSERT_TRUE(host_->Send(R"({"type":"PING","_callId":2})"));
  ExpectExitZero();
}

TEST_F(ChannelTest, AReplyTooLongForChromeIsReplacedByDebugLog) {
  std::string callId(2 * 1024 * 1024, 'c');
  ASSERT_TRUE(host_->Send(R"({"type":"PING","_callId":")" + callId + "\"}"));
  std::string raw;
  ASSERT_EQ(host_->ReadFrame(raw, 30s), HostProcess::ReadStatus::Frame);
  EXPECT_LE(raw.size(), 1024u * 1024u);
  Json::Value message = ParseJson(raw);
  EXPECT_EQ(message["type"], "DEBUG_LOG");
  EXPECT_NE(message["text"].asString().find("PONG"), std::string::npos);
  EXPECT_EQ(UntilPong("after").size(), 1u);
}

TEST_F(ChannelTest, ALongBrokenBodyIsEchoedCutToFitChromesLimit) {
  std::string body = "{" + std::string(3 * 1024 * 1024, '\x01');
  ASSERT_TRUE(host_->Send(body));
  std::string raw;
  ASSERT_EQ(host_->ReadFrame(raw, 30s), HostProcess::ReadStatus::Frame);
  EXPECT_LE(raw.size(), 1024u * 1024u);
  Json::Value message = ParseJson(raw);
  EXPECT_EQ(message["type"], "DEBUG_LOG");
  EXPECT_NE(message["text"].asString().find(std::to_string(body.size()) + " bytes"), std::string::npos);
}

}  // namespace
