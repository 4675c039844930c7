// The most costly body of each kind at the largest size Chrome sends: each is
// answered within a bounded time and memory (a quadratic number conversion or
// a tree of fifty times the frame would hold the host for minutes or exhaust
// the 32-bit exe), nothing is changed by it, and the next PING is answered.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "host_exchange_test.h"

namespace {

using namespace std::chrono_literals;

constexpr size_t LARGEST_FRAME = 64u * 1024u * 1024u;

std::string Repeat(const std::string& part, size_t count) {
  std::string text;
  text.reserve(part.size() * count);
  for (size_t i = 0; i < count; ++i) text += part;
  return text;
}

// `head`, then `part` as often as fits the largest frame with `tail`.
std::string Filled(const std::string& head, const std::string& part, const std::string& tail) {
  return head + Repeat(part, (LARGEST_FRAME - head.size() - tail.size()) / part.size()) + tail;
}

struct CostlyCase {
  const char* what;
  std::string body;
  std::vector<std::string> expectedTypes;  // replies before the next PONG
};

std::vector<CostlyCase> CostlyCases() {
  std::string members = "{\"type\":\"PING\"";
  for (size_t i = 0; members.size() < LARGEST_FRAME - 32; ++i) members += ",\"m" + std::to_string(i) + "\":0";
  members += "}";
  return {
      {"a number of 512 K digits", R"({"type":"PING","n":1.)" + std::string(512 * 1024, '0') + "1}", {"PONG"}},
      {"a fraction of 64 M digits", Filled(R"({"type":"PING","n":0.)", "7", "}"), {"PONG"}},
      {"an integer of 64 M digits, beyond a double", Filled(R"({"type":"PING","n":)", "7", "}"), {"DEBUG_LOG"}},
      {"an array of 33 M zeros", Filled(R"({"type":"PING","n":[0)", ",0", "]}"), {"DEBUG_LOG"}},
      {"arrays nested 33 M deep", Filled(R"({"type":"PING","n":)", "[", "") , {"DEBUG_LOG"}},
      {"an object of millions of members", members, {"DEBUG_LOG"}},
      {"a string of 64 MiB", Filled(R"({"type":"PING","n":")", "x", "\"}"), {"PONG"}},
      {"an UPGRADE with a manifest of 58 MiB of zeros",
       R"({"type":"UPGRADE","version":"7.9.0.0","manifestContent":"[)" + Repeat("0,", 29u << 20) + "0]\"}",
       {"E_UPGRADE_FAILED"}},
  };
}

class CostlyMessagesTest : public HostExchangeTest {};

TEST_F(CostlyMessagesTest, EachIsAnsweredAndTheHostGoesOn) {
  int index = 0;
  for (const CostlyCase& costly : CostlyCases()) {
    SCOPED_TRACE(costly.what);
    ASSERT_TRUE(host_->Send(costly.body)) << "the host's input closed";
    std::vector<std::string> types;
    Json::Value message;
    const std::string callId = "after-" + std::to_string(++index);
    ASSERT_TRUE(host_->Send(R"({"type":"PING","_callId":")" + callId + "\"}"));
    while (ReadMessage(*host_, message, 180s)) {
      if (message["type"] == "PONG" && message["_responseId"] == callId) break;
      types.push_back(message["type"].asString());
    }
    EXPECT_EQ(message["_responseId"], callId) << "no PONG: the host stopped answering";
    EXPECT_EQ(types, costly.expectedTypes);
  }
}

// A flood of the smallest frames, more than the reader lets wait at once:
// it stops at its bound, and the call after them is still answered.
TEST_F(CostlyMessagesTest, AFloodOfSmallFramesIsAnsweredInFull) {
  constexpr int FRAMES = 34000;
  std::string flood;
  for (int i = 0; i < FRAMES; ++i) flood += std::string("\x02\x00\x00\x00{}", 6);
  ASSERT_TRUE(host_->SendRaw(flood));
  ASSERT_TRUE(host_->Send(R"({"type":"PING","_callId":"last"})"));
  Json::Value message;
  ASSERT_TRUE(ReadMessage(*host_, message, 180s));
  EXPECT_EQ(Compact(message), R"({"_responseId":"last","type":"PONG"})") << "the frames themselves have no reply";
}

}  // namespace
