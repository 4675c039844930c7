#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "wine_host.h"

// A host started for each test in the shared "e2e" prefix, spoken to one
// message at a time: each followed by a PING, so that "no reply" is seen as
// surely as a reply. The host must exit with 0 when its input closes.
class HostExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = StartHost(SharedPrefix("e2e"));
    ExpectReady(*host_);
  }
  void TearDown() override {
    host_->CloseInput();
    std::optional<int> code = host_->Wait(std::chrono::seconds(30));
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0);
  }

  // Sends `body` and then a PING; the frames that came before the PONG.
  std::vector<Json::Value> Exchange(const std::string& body) {
    EXPECT_TRUE(host_->Send(body)) << "the host's input closed";
    auto before = MessagesBeforePong(*host_, "ping-" + std::to_string(++pings_));
    if (!before) {
      ADD_FAILURE() << "no PONG after " << body;
      return {};
    }
    return *before;
  }
  // The one reply to `body`, compacted; "" when there is not exactly one.
  std::string Reply(const std::string& body) {
    std::vector<Json::Value> replies = Exchange(body);
    return replies.size() == 1 ? Compact(replies[0]) : std::string();
  }

  std::unique_ptr<HostProcess> host_;
  int pings_ = 0;
};
