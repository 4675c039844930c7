#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "channel/frame.h"
#include "channel/message_json_scan.h"
#include "channel/native_messaging_helper.h"
#include "tests/recording_frame_writer.h"

namespace {

// A helper whose handling is given by each test.
class ScriptedHelper : public CNativeMessagingHelper {
 public:
  explicit ScriptedHelper(IFrameWriter& out) : CNativeMessagingHelper(out) {}
  void HandleMessage(const Json::Value& message) override {
    if (onMessage) onMessage(message);
  }
  std::function<void(const Json::Value&)> onMessage;
};

class EnvelopeTest : public ::testing::Test {
 protected:
  RecordingWriter out;
  ScriptedHelper helper{out};
};

TEST_F(EnvelopeTest, RepliesCarryTheCallIdOfTheMessageInHandling) {
  helper.onMessage = [&](const Json::Value&) {
    helper.SendType("FIRST");
    helper.SendType("SECOND");
  };
  helper.ProcessText(R"({"type":"X","_callId":{"n":[1,"2"]}})");
  ASSERT_EQ(out.frames.size(), 2u);
  for (size_t i = 0; i < 2; ++i) EXPECT_EQ(out.Parsed(i)["_responseId"], Json::Value(out.Parsed(0)["_responseId"]));
  EXPECT_EQ(out.Parsed(0)["_responseId"]["n"][1], "2");
  EXPECT_EQ(helper.CurrentMessage(), nullptr);
}

TEST_F(EnvelopeTest, ReplyWithoutCallIdAndSendsOutsideHandlingCarryNoResponseId) {
  helper.onMessage = [&](const Json::Value&) { helper.SendType("PONG"); };
  helper.ProcessText(R"({"type":"PING"})");
  helper.SendType("READY");
  ASSERT_EQ(out.frames.size(), 2u);
  EXPECT_EQ(out.frames[0], "{\n   \"type\" : \"PONG\"\n}\n");
  EXPECT_EQ(out.frames[1], "{\n   \"type\" : \"READY\"\n}\n");
}

TEST_F(EnvelopeTest, NullCallIdIsCopiedAndAnExistingResponseIdReplaced) {
  helper.onMessage = [&](const Json::Value&) {
    Json::Value reply;
    reply["type"] = "R";
    reply["_responseId"] = "stale";
    helper.SendJson(reply);
    EXPECT_EQ(reply["_responseId"], "stale") << "the caller's value is never changed";
  };
  helper.ProcessText(R"({"_callId":null})");
  ASSERT_EQ(out.frames.size(), 1u);
  Json::Value sent = out.Parsed(0);
  ASSERT_TRUE(sent.isMember("_responseId"));
  EXPECT_TRUE(sent["_responseId"].isNull());
}

TEST_F(EnvelopeTest, AMessageHandledInsideAnotherLeavesNoCallIdForTheRest) {
  helper.onMessage = [&](const Json::Value& message) {
    if (message["type"] == "OUTER") {
      helper.ProcessText(R"({"type":"INNER","_callId":2})");  // a nested message loop
      helper.SendType("AFTER_INNER");
    } else {
      helper.SendType("INNER_REPLY");
    }
  };
  helper.ProcessText(R"({"type":"OUTER","_callId":1})");
  ASSERT_EQ(out.frames.size(), 2u);
  EXPECT_EQ(out.Parsed(0)["_responseId"], 2);
  EXPECT_FALSE(out.Parsed(1).isMember("_responseId"));
}

TEST_F(EnvelopeTest, TextThatIsNotJsonGetsDebugLogWithTheBodyUnchanged) {
  bool handled = false;
  helper.onMessage = [&](const Json::Value&) { handled = true; };
  const std::string body = R"({"type":"PING","_callId":3)";
  helper.ProcessText(body);
  EXPECT_FALSE(handled);
  ASSERT_EQ(out.frames.size(), 1u);
  Json::Value log = out.Parsed(0);
  EXPECT_EQ(log["type"], "DEBUG_LOG");
  EXPECT_EQ(log["text"], "Invalid JSON received: " + body);
  EXPECT_FALSE(log.isMember("_responseId"));
}

TEST_F(EnvelopeTest, EveryJsonRootIsHandedOnAndTrailingTextIgnored) {
  std::vector<std::string> roots;
  helper.onMessage = [&](const Json::Value& message) { roots.push_back(message.toStyledString()); };
  for (const char* text : {"null", "[1]", "\"s\"", "7", R"({"a":1} {"b":2})", "// comment\n{}"}) helper.ProcessText(text);
  EXPECT_EQ(roots.size(), 6u);
  EXPECT_TRUE(out.frames.empty());
}

TEST_F(EnvelopeTest, TheWholeBodyIsParsedEvenPastARawNul) {
  std::string callId;
  helper.onMessage = [&](const Json::Value& message) { callId = message["_callId"].asString(); };
  const char text[] = "{\"type\":\"X\",\"_callId\":\"a\0b\"}";
  helper.ProcessText(std::string(text, sizeof text - 1));
  EXPECT_TRUE(out.frames.empty()) << "the body was cut at its NUL";
  EXPECT_EQ(callId, std::string("a\0b", 3));
}

// Found by fuzzing: comments kept from a message were written back into
// replies, a line comment swallowing the closing bracket.
TEST_F(EnvelopeTest, CommentsOfAMessageNeverReachAReply) {
  helper.onMessage = [&](const Json::Value& message) {
    Json::Value echo(Json::objectValue);
    echo["type"] = "ECHO";
    echo["message"] = message;
    helper.SendJson(echo);
  };
  for (const char* body : {"-// ", "{\"type\":\"PING\",\"_callId\":[1 // x\n]}", "[1, /* c */ 2] // end"}) {
    out.frames.clear();
    helper.ProcessText(body);
    ASSERT_EQ(out.frames.size(), 1u) << body;
    EXPECT_EQ(out.frames[0].find("//"), std::string::npos) << out.frames[0];
    EXPECT_EQ(out.frames[0].find("/*"), std::string::npos) << out.frames[0];
    Json::CharReaderBuilder strict;
    Json::CharReaderBuilder::strictMode(&strict.settings_);
    std::unique_ptr<Json::CharReader> reader(strict.newCharReader());
    Json::Value parsed;
    const std::string& frame = out.frames[0];
    EXPECT_TRUE(reader->parse(frame.data(), frame.data() + frame.size(), &parsed, nullptr)) << frame;
  }
}

TEST_F(EnvelopeTest, AnErrorWhileHandlingIsContainedToThatMessage) {
  helper.onMessage = [&](const Json::Value& message) {
    if (message["type"] == "BAD") message["n"].asInt();  // raises a conversion error
    helper.SendType("OK");
  };
  helper.ProcessText(R"({"type":"BAD","n":"x","_callId":1})");
  EXPECT_EQ(helper.CurrentMessage(), nullptr);
  ASSERT_EQ(out.frames.size(), 1u);
  EXPECT_EQ(out.Parsed(0)["type"], "DEBUG_LOG");
  EXPECT_EQ(out.Parsed(0)["_responseId"], 1) << "the report answers the call";
  helper.ProcessText(R"({"type":"GOOD"})");
  ASSERT_EQ(out.frames.size(), 2u);
  EXPECT_EQ(out.Parsed(1)["type"], "OK");
}

TEST_F(EnvelopeTest, NestingBeyondTheParsersLimitIsBadJson) {
  std::string deep = std::string(200000, '[') + std::string(200000, ']');
  helper.ProcessText(deep);
  ASSERT_EQ(out.frames.size(), 1u);
  EXPECT_EQ(out.Parsed(0)["type"], "DEBUG_LOG");
  EXPECT_LE(out.frames[0].size(), MAX_OUTGOING_FRAME);
}

TEST_F(EnvelopeTest, NothingLongerThanChromeAcceptsIsWritten) {
  helper.onMessage = [&](const Json::Value&) { helper.SendType("PONG"); };
  helper.ProcessText(R"({"_callId":")" + std::string(MAX_OUTGOING_FRAME, 'c') + "\"}");
  std::string broken = std::string(1, '{') + std::string(4 * MAX_OUTGOING_FRAME, '\x01');
  helper.ProcessText(broken);
  ASSERT_EQ(out.frames.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_LE(out.frames[i].size(), MAX_OUTGOING_FRAME);
    EXPECT_EQ(out.Parsed(i)["type"], "DEBUG_LOG");
  }
  EXPECT_NE(out.Parsed(0)["text"].asString().find("PONG"), std::string::npos);
}

// The replacement still answers the call, so the extension's pending call
// resolves; only a call id too long to echo is left off.
TEST_F(EnvelopeTest, AReplyTooLongForChromeIsReplacedByADebugLogThatAnswersTheCall) {
  helper.onMessage = [&](const Json::Value&) {
    Json::Value reply(Json::objectValue);
    reply["type"] = "RETURN_TO_CHROME";
    reply["url"] = std::string(MAX_OUTGOING_FRAME + 1, 'u');
    helper.SendJson(reply);
  };
  helper.ProcessText(R"({"type":"NAVIGATE","_callId":3})");
  helper.ProcessText(R"({"type":"NAVIGATE"})");
  ASSERT_EQ(out.frames.size(), 2u);
  Json::Value answer = out.Parsed(0);
  EXPECT_EQ(answer["type"], "DEBUG_LOG");
  EXPECT_EQ(answer["_responseId"], 3);
  EXPECT_NE(answer["text"].asString().find("RETURN_TO_CHROME"), std::string::npos);
  EXPECT_EQ(out.Parsed(1)["type"], "DEBUG_LOG");
  EXPECT_FALSE(out.Parsed(1).isMember("_responseId"));
}

TEST(InvalidJsonText, CutsLongBodiesAtACharacterBoundary) {
  EXPECT_EQ(InvalidJsonText("abc"), "Invalid JSON received: abc");
  std::string body;
  while (body.size() < 300000) body += "\xC3\xA9";  // é, two bytes each
  std::string text = InvalidJsonText(body);
  EXPECT_LT(text.size(), 200000u);
  std::string echoed = text.substr(23, text.find("...") - 23);
  EXPECT_EQ(echoed.size() % 2, 0u) << "cut inside a character";
  EXPECT_NE(text.find(std::to_string(body.size()) + " bytes"), std::string::npos);
}

// A failure report is sent only with the "Debug" switch, and never as the
// answer to a call: the call still gets its own reply after it.
TEST_F(EnvelopeTest, FailureReportsAreSentOnlyWhenEnabledAndAnswerNoCall) {
  helper.onMessage = [&](const Json::Value&) {
    helper.ReportFailure("Upgrade failed writing the manifest: 0x80070005 Access is denied.");
    helper.SendType("E_UPGRADE_FAILED");
  };
  helper.ProcessText(R"({"type":"UPGRADE","_callId":4})");
  ASSERT_EQ(out.frames.size(), 1u) << "without the switch only the reply";
  EXPECT_EQ(out.Parsed(0)["type"], "E_UPGRADE_FAILED");

  helper.EnableFailureReports();
  helper.ProcessText(R"({"type":"UPGRADE","_callId":5})");
  ASSERT_EQ(out.frames.size(), 3u);
  Json::Value report = out.Parsed(1);
  EXPECT_EQ(report["type"], "DEBUG_LOG");
  EXPECT_EQ(report["text"], "Upgrade failed writing the manifest: 0x80070005 Access is denied.");
  EXPECT_FALSE(report.isMember("_responseId"));
  EXPECT_EQ(out.Parsed(2)["type"], "E_UPGRADE_FAILED");
  EXPECT_EQ(out.Parsed(2)["_responseId"], 5);
}

}  // namespace

namespace {

// A frame of more values or deeper nesting than any message is answered as
// malformed, and its handling never begins.
TEST_F(EnvelopeTest, AFrameBeyondWhatAMessageHoldsIsAnsweredAsMalformed) {
  int handled = 0;
  helper.onMessage = [&](const Json::Value&) { ++handled; };
  std::string many = R"({"type":"PING","_callId":1,"x":[0)";
  for (size_t i = 0; i < MAX_MESSAGE_ITEMS; ++i) many += ",0";
  many += "]}";
  const std::string deep = R"({"type":"PING","_callId":)" + std::string(MAX_MESSAGE_DEPTH, '[') +
                           std::string(MAX_MESSAGE_DEPTH, ']') + "}";
  for (const std::string& body : {many, deep}) {
    out.frames.clear();
    helper.ProcessText(body);
    ASSERT_EQ(out.frames.size(), 1u);
    EXPECT_EQ(out.Parsed(0)["type"], "DEBUG_LOG");
    EXPECT_EQ(out.Parsed(0)["text"].asString().rfind("Invalid JSON received: {\"type\":\"PING\"", 0), 0u);
    EXPECT_FALSE(out.Parsed(0).isMember("_responseId"));
  }
  EXPECT_EQ(handled, 0);
}

// A long number reaches the handler as the reader reads it whole; a
// malformed body with one is echoed as it came.
TEST_F(EnvelopeTest, LongNumbersReachTheHandlerAsTheyAreAndAreEchoedWhole) {
  Json::Value seen;
  helper.onMessage = [&](const Json::Value& message) { seen = message; };
  const std::string number = std::string(2000, '0') + "12345678901234567890123";
  helper.ProcessText(R"({"type":"PING","n":)" + number + ",\"i\":" + std::string(900, '0') + "7}");
  EXPECT_EQ(seen["n"].asDouble(), 12345678901234567890123.0);
  EXPECT_TRUE(seen["i"].isInt());
  EXPECT_EQ(seen["i"].asInt(), 7);
  const std::string broken = R"({"type":"PING","n":)" + number + ",";
  helper.ProcessText(broken);
  ASSERT_EQ(out.frames.size(), 1u);
  EXPECT_EQ(out.Parsed(0)["text"].asString(), "Invalid JSON received: " + broken);
}

}  // namespace
