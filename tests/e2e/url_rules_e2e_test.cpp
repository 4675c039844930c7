// The URL rules as the extension meets them: long site lists decide from the
// first navigation on, a pattern that would stall compiling does not hold
// the host, and a check that cannot be decided sends the URL back to Chrome,
// told in a DEBUG_LOG with the "Debug" switch.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "host_exchange_test.h"

namespace {

const std::string SETTINGS_KEY = "HKCU\\Software\\Vantolo";

// Its own prefix: the "Debug" switch set here reaches no other test's host.
class UrlRulesE2eTest : public HostExchangeTest {
 protected:
  void SetUp() override {
    SetDebugSwitch(false);
    host_ = StartHost(Prefix());
    ExpectReady(*host_);
  }
  static WinePrefix& Prefix() { return SharedPrefix("e2e-url-rules"); }
  static void SetDebugSwitch(bool on) {
    if (on) {
      ASSERT_EQ(Prefix().Run("reg add " + CommandArgument(SETTINGS_KEY) + " /v Debug /t REG_DWORD /d 1 /f"), 0);
    } else {
      Prefix().Run("reg delete " + CommandArgument(SETTINGS_KEY) + " /v Debug /f");
    }
  }
  void RestartHost(bool debug) {
    host_->CloseInput();
    ASSERT_TRUE(host_->Wait(std::chrono::seconds(30)).has_value());
    SetDebugSwitch(debug);
    host_ = StartHost(Prefix());
    ExpectReady(*host_);
    pings_ = 0;
  }
  void TearDown() override {
    HostExchangeTest::TearDown();
    SetDebugSwitch(false);
  }
};

std::string Navigate(const std::string& url) {
  Json::Value message;
  message["type"] = "NAVIGATE";
  message["hostWindowId"] = 1;
  message["url"] = url;
  return Compact(message);
}

std::string Options(const Json::Value& autoList, const Json::Value& exclusions) {
  Json::Value message;
  message["type"] = "OPTIONS";
  message["options"]["only-auto-urls"] = true;
  message["options"]["autourl-list"] = autoList;
  message["options"]["exclusion-list"] = exclusions;
  return Compact(message);
}

Json::Value Everything() {
  Json::Value list(Json::arrayValue);
  list.append("*");
  return list;
}

TEST_F(UrlRulesE2eTest, AnExclusionListOfThousandsHoldsFromTheFirstNavigation) {
  Json::Value exclusions(Json::arrayValue);
  for (int i = 0; i < 2000; ++i) exclusions.append("*://*.host" + std::to_string(i) + ".example/*");
  EXPECT_TRUE(Exchange(Options(Everything(), exclusions)).empty());
  ASSERT_EQ(Exchange(R"({"type":"CREATE"})").size(), 1u);
  for (const std::string& url :
       {std::string("https://www.host417.example/start"), "https://www.host1999.example/?" + std::string(880, 'q')}) {
    std::vector<Json::Value> replies = Exchange(Navigate(url));
    ASSERT_EQ(replies.size(), 1u) << url;
    EXPECT_EQ(replies[0]["type"], "RETURN_TO_CHROME");
    EXPECT_EQ(replies[0]["url"], url);
  }
  EXPECT_TRUE(Exchange(Navigate("https://www.host2000.example/start")).empty());
}

// Compiling must not hold the window thread: the next message is answered
// soon. (The repeats of an empty group are bounded by the grammar's own
// limits; until those are in, this stalls.)
TEST_F(UrlRulesE2eTest, AStallingPatternDoesNotHoldTheHost) {
  Json::Value autoList(Json::arrayValue);
  autoList.append("r/(){1000}{1000}{1000}{1000}{1000}");
  autoList.append("*.intranet.test/*");
  auto start = std::chrono::steady_clock::now();
  Exchange(Options(autoList, Json::Value(Json::arrayValue)));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// A URL that makes the exclusion list's automaton meet a new state at
// nearly every character: the check runs out of its bound, counts as a
// match, and with "Debug" says so once.
TEST_F(UrlRulesE2eTest, AnUndecidedCheckSendsTheUrlBackAndIsReportedWithDebug) {
  Json::Value exclusions(Json::arrayValue);
  exclusions.append("r/.*a(?:a|b){20}");
  std::mt19937 random(9);
  std::string url = "http://x.test/?q=";
  while (url.size() < 60000) url += random() % 2 ? 'a' : 'b';
  url += 'c';  // in no pattern: only reading it all would tell
  for (bool debug : {false, true}) {
    SCOPED_TRACE(debug ? "with Debug" : "without Debug");
    RestartHost(debug);
    EXPECT_TRUE(Exchange(Options(Everything(), exclusions)).empty());
    ASSERT_EQ(Exchange(R"({"type":"CREATE"})").size(), 1u);
    for (int navigation = 0; navigation < 2; ++navigation) {
      std::vector<Json::Value> replies = Exchange(Navigate(url));
      int logs = 0, returns = 0;
      for (const Json::Value& reply : replies) {
        if (reply["type"] == "RETURN_TO_CHROME") ++returns;
        if (reply["type"] != "DEBUG_LOG") continue;
        ++logs;
        std::string text = reply["text"].asString();
        EXPECT_NE(text.find("exclusion-list"), std::string::npos) << text;
        EXPECT_NE(text.find("http://x.test/?q="), std::string::npos) << text;
        EXPECT_LT(text.size(), 1000u);
      }
      EXPECT_EQ(returns, 1);
      EXPECT_EQ(logs, debug && navigation == 0 ? 1 : 0) << "navigation " << navigation;
    }
    EXPECT_TRUE(Exchange(Navigate("http://x.test/?q=ab")).empty()) << "a URL it decides stays";
  }
}

}  // namespace
