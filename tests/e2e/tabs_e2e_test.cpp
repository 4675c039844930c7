// Tabs as the extension sees them, with Wine's own WebBrowser control: their
// creation, the routing of tab messages, and tab messages that are malformed.
#include <gtest/gtest.h>

#include "host_exchange_test.h"

namespace {

using TabsE2eTest = HostExchangeTest;

TEST_F(TabsE2eTest, CreateAnswersWithIncreasingIds) {
  std::vector<Json::Value> replies = Exchange(R"({"type":"CREATE","_callId":"c1"})");
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(Compact(replies[0]), R"({"_responseId":"c1","hostWindowId":1,"type":"CREATE_SUCCESS"})");

  replies = Exchange(R"({"type":"CREATE","anchorColor":[255,0,0],"_callId":{"n":2}})");
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(Compact(replies[0]), R"({"_responseId":{"n":2},"hostWindowId":2,"type":"CREATE_SUCCESS"})");

  // A CREATE that names a tab is also handed to it, which ignores it.
  replies = Exchange(R"({"type":"CREATE","hostWindowId":1})");
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0]["hostWindowId"], 3);
}

// Tabs stay for the whole session, each with its own control and keyboard
// hook: a long session's worth of them is made, and the last one works.
TEST_F(TabsE2eTest, SeveralHundredTabsAreAllMadeAndTheLastOneWorks) {
  const int count = 300;
  for (int id = 1; id <= count; ++id) {
    std::vector<Json::Value> replies = Exchange(R"({"type":"CREATE"})");
    ASSERT_EQ(replies.size(), 1u) << "CREATE " << id;
    ASSERT_EQ(replies[0]["type"], "CREATE_SUCCESS") << "CREATE " << id;
    ASSERT_EQ(replies[0]["hostWindowId"], id);
  }
  EXPECT_TRUE(Exchange(R"({"type":"OPTIONS","options":{"only-auto-urls":true,"autourl-list":["*.intranet.test/*"]}})")
                  .empty());
  std::vector<Json::Value> replies = Exchange(R"({"type":"NAVIGATE","hostWindowId":300,"url":"http://www.example.test/"})");
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0]["type"], "RETURN_TO_CHROME");
  EXPECT_EQ(replies[0]["hostWindowId"], count);
}

TEST_F(TabsE2eTest, TabMessagesWithoutAReplyStaySilent) {
  ASSERT_EQ(Exchange(R"({"type":"CREATE"})").size(), 1u);
  const char* silent[] = {
      R"({"type":"NO_SUCH_TYPE","hostWindowId":1,"_callId":1})",
      R"({"type":"TABACTIVATED","hostWindowId":1,"_callId":2})",  // not docked yet
      R"({"type":"TABDEACTIVATED","hostWindowId":1})",
      R"({"type":"NAVIGATE","hostWindowId":1,"url":"about:blank","_callId":3})",
      R"({"type":"DETACH","hostWindowId":1})",
      R"({"type":"NAVIGATE","hostWindowId":1,"url":"http://x.test/"})",
  };
  for (const char* body : silent) EXPECT_TRUE(Exchange(body).empty()) << body;
}

// Wine's control asks before it navigates, inside the "NAVIGATE" call: a URL
// that belongs in Chrome is turned back there as the answer to that call.
TEST_F(TabsE2eTest, ANavigationOutsideTheAutoListAnswersTheCallWithReturnToChrome) {
  EXPECT_TRUE(Exchange(R"({"type":"OPTIONS","options":{"only-auto-urls":true,"autourl-list":["*.intranet.test/*"]}})")
                  .empty());
  ASSERT_EQ(Exchange(R"({"type":"CREATE"})").size(), 1u);
  std::vector<Json::Value> replies =
      Exchange(R"({"type":"NAVIGATE","hostWindowId":1,"url":"http://www.example.test/a","_callId":"nav"})");
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(Compact(replies[0]),
            R"({"_responseId":"nav","hostWindowId":1,"type":"RETURN_TO_CHROME","url":"http://www.example.test/a"})");
  EXPECT_TRUE(Exchange(R"({"type":"NAVIGATE","hostWindowId":1,"url":"http://www.intranet.test/a"})").empty());
}

// A typo in the patterns, which an administrator's settings send to every
// user, must not stall or end the host: the patterns that cannot be used are
// named in DEBUG_LOG, and the ordinary one beside them still decides, also
// over a long URL.
TEST_F(TabsE2eTest, UnusablePatternsAreReportedAndTheOrdinaryOnesStillDecide) {
  std::vector<Json::Value> replies = Exchange(
      R"({"type":"OPTIONS","_callId":"o","options":{"only-auto-urls":true,)"
      R"("autourl-list":["r/(){20000}","r/(?:){30000}","r/(.*.*)*=x","*.intranet.test/*"],)"
      R"("exclusion-list":["r/(a)\\1"]}})");
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_EQ(Compact(replies[0]),
            R"({"_responseId":"o","text":"Pattern of autourl-list not used, a repeat count over 1000: r/(){20000}",)"
            R"("type":"DEBUG_LOG"})");
  EXPECT_EQ(replies[1]["text"], "Pattern of autourl-list not used, a repeat count over 1000: r/(?:){30000}");
  EXPECT_EQ(replies[2]["text"], "Pattern of exclusion-list not used, back-references are not supported: r/(a)\\1");

  ASSERT_EQ(Exchange(R"({"type":"CREATE"})").size(), 1u);
  std::string longUrl = "http://www.example.test/?" + std::string(512 * 1024, 'a');
  replies = Exchange(R"({"type":"NAVIGATE","hostWindowId":1,"url":")" + longUrl + R"("})");
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0]["type"], "RETURN_TO_CHROME");
  EXPECT_EQ(replies[0]["url"], longUrl);
  EXPECT_TRUE(Exchange(R"({"type":"NAVIGATE","hostWindowId":1,"url":"http://www.example.test/=x"})").empty())
      << "the usable hostile pattern matches it";
  EXPECT_TRUE(Exchange(R"({"type":"NAVIGATE","hostWindowId":1,"url":"http://www.intranet.test/a"})").empty());
}

// Tab messages with members of the wrong type, ids out of range or naming no
// tab: none ends the host or disturbs the next exchange.
TEST_F(TabsE2eTest, MalformedTabMessagesAreSurvived) {
  ASSERT_EQ(Exchange(R"({"type":"CREATE"})").size(), 1u);
  const char* hostile[] = {
      R"({"type":"RESIZE","hostWindowId":1,"innerWidth":"800","innerHeight":[600]})",
      R"({"type":"RESIZE","hostWindowId":1,"innerWidth":1e300,"innerHeight":-1e300})",
      R"({"type":"RESIZE","hostWindowId":1,"innerWidth":{},"innerHeight":null})",
      R"({"type":"RESIZE","hostWindowId":1})",
      R"({"type":"NAVIGATE","hostWindowId":1,"url":42})",
      R"({"type":"NAVIGATE","hostWindowId":1,"url":{"href":"http://x.test/"}})",
      "{\"type\":\"NAVIGATE\",\"hostWindowId\":1,\"url\":\"\xff\xfe\"}",  // not UTF-8
      R"({"type":"NAVIGATE","hostWindowId":1})",
      R"({"type":"TABACTIVATED","hostWindowId":2})",
      R"({"type":"DETACH","hostWindowId":-1})",
      R"({"type":"DETACH","hostWindowId":2147483648})",
      R"({"type":"DETACH","hostWindowId":-2147483649})",
      R"({"type":"NAVIGATE","hostWindowId":"1","url":"http://x.test/"})",
      R"({"type":"NAVIGATE","hostWindowId":[1],"url":"http://x.test/"})",
      R"({"type":["NAVIGATE"],"hostWindowId":1,"url":"http://x.test/"})",
      R"({"hostWindowId":1,"url":"http://x.test/"})",
  };
  for (const char* body : hostile) EXPECT_TRUE(Exchange(body).empty()) << body;
  std::vector<Json::Value> replies = Exchange(R"({"type":"CREATE"})");
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0]["hostWindowId"], 2);
}

// "hostWindowId" is read with the JSON library's integer conversion: 1.5 and
// true name tab 1; a string or a number out of range names none.
TEST_F(TabsE2eTest, HostWindowIdsAreReadWithTheIntegerConversion) {
  EXPECT_TRUE(Exchange(R"({"type":"OPTIONS","options":{"only-auto-urls":true}})").empty());
  ASSERT_EQ(Exchange(R"({"type":"CREATE"})").size(), 1u);
  for (const char* id : {"1.5", "true", "1.0"}) {
    std::vector<Json::Value> replies = Exchange(std::string(R"({"type":"NAVIGATE","hostWindowId":)") + id +
                                                R"(,"url":"http://x.test/"})");
    ASSERT_EQ(replies.size(), 1u) << id;
    EXPECT_EQ(Compact(replies[0]), R"({"hostWindowId":1,"type":"RETURN_TO_CHROME","url":"http://x.test/"})") << id;
  }
  for (const char* id : {"\"1\"", "false", "null", "4294967297", "0.9"}) {
    EXPECT_TRUE(Exchange(std::string(R"({"type":"NAVIGATE","hostWindowId":)") + id + R"(,"url":"http://x.test/"})")
                    .empty())
        << id;
  }
}

// A notification too long for Chrome is replaced by a DEBUG_LOG that still
// answers the call that caused it.
TEST_F(TabsE2eTest, AReplyTooLongForChromeStillAnswersTheCall) {
  EXPECT_TRUE(Exchange(R"({"type":"OPTIONS","options":{"only-auto-urls":true}})").empty());
  ASSERT_EQ(Exchange(R"({"type":"CREATE"})").size(), 1u);
  std::string url = "data:text/plain," + std::string(1500000, 'a');
  std::vector<Json::Value> replies =
      Exchange(R"({"type":"NAVIGATE","hostWindowId":1,"_callId":3,"url":")" + url + "\"}");
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0]["type"], "DEBUG_LOG");
  EXPECT_EQ(replies[0]["_responseId"], 3);
  EXPECT_NE(replies[0]["text"].asString().find("RETURN_TO_CHROME"), std::string::npos) << Compact(replies[0]);
}

}  // namespace
