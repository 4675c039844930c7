// The envelope over any received body: every frame written is within
// Chrome's limit and is one JSON object with a string "type"; replies made
// while handling (a report that the handling failed too) carry the call's
// "_callId" as "_responseId", reports about the channel never do; nothing
// escapes ProcessText.
#include <json/json.h>

#include <memory>
#include <string>
#include <vector>

#include "channel/frame.h"
#include "channel/message_json_scan.h"
#include "channel/native_messaging_helper.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/json_number_cases.h"
#include "tests/recording_frame_writer.h"

namespace {

// Answers the way the dispatcher does: a reply of its own, an echo of the
// message (which may be too long to send) and, for a message with "fail", a
// handling that fails.
class EchoingHelper : public CNativeMessagingHelper {
 public:
  using CNativeMessagingHelper::CNativeMessagingHelper;
  void HandleMessage(const Json::Value& message) override {
    handled = true;
    FuzzCheck(CurrentMessage() == &message, "currentMessage is the message handled");
    SendType("PONG");
    Json::Value echo(Json::objectValue);
    echo["type"] = "ECHO";
    echo["message"] = message;
    // "big" makes an echo that may pass Chrome's limit once written.
    if (message.isObject() && message.isMember("big")) {
      for (int i = 0; i < 300; ++i) echo["copies"].append(message);
    }
    SendJson(echo);
    if (message.isObject() && message.isMember("fail")) throw std::runtime_error("handling failed");
  }
  bool handled = false;
};

Json::Value ParseStrict(const std::string& text, bool duplicateNamesAllowed = false) {
  Json::CharReaderBuilder builder;
  Json::CharReaderBuilder::strictMode(&builder.settings_);
  builder.settings_["allowSpecialFloats"] = true;  // the writer's own spelling of huge numbers
  builder.settings_["rejectDupKeys"] = !duplicateNamesAllowed;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  std::string errors;
  FuzzCheck(reader->parse(text.data(), text.data() + text.size(), &root, &errors), "a written frame is JSON");
  return root;
}

// JsonCpp's writer decodes UTF-8 without checking continuation bytes, so a
// body that is not UTF-8 comes back altered (still JSON, but two member names
// may come out as one: "a\xb8" and "a\xef\xbf\xbd" are both written "a\ufffd").
// Chrome sends UTF-8.
bool IsUtf8(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    uint8_t lead = static_cast<uint8_t>(text[i]);
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || text.size() - i < length) return false;
    uint32_t codePoint = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      uint8_t next = static_cast<uint8_t>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      codePoint = codePoint << 6 | (next & 0x3F);
    }
    static const uint32_t SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < SMALLEST[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

// JsonCpp's StyledWriter cuts a member name at a NUL character, which may
// leave two members of one name: known, and left to the writer.
bool HasNulInMemberName(const Json::Value& value) {
  if (value.isObject()) {
    for (const std::string& name : value.getMemberNames()) {
      if (name.find('\0') != std::string::npos || HasNulInMemberName(value[name])) return true;
    }
  } else if (value.isArray()) {
    for (const Json::Value& element : value) {
      if (HasNulInMemberName(element)) return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string body(reinterpret_cast<const char*>(data), size);
  Json::Value parsed;
  Json::Reader reader;
  bool isJson = reader.parse(body.data(), body.data() + body.size(), parsed, true);

  // The scan refuses as not JSON only what the reader refuses, and the
  // reader reads from its shortened text what it reads from the body.
  MessageJsonScan scan = ScanMessageJson(body);
  if (scan.verdict == MessageJsonVerdict::NotJson) FuzzCheck(!isJson, "the scan refuses only what the reader refuses");
  if (scan.verdict == MessageJsonVerdict::Readable && scan.shortened) {
    FuzzCheck(json_number_cases::ReadAsJsonCpp(*scan.shortened) == json_number_cases::ReadAsJsonCpp(body),
              "the shortened body reads as the body");
  }
  const bool withinLimits = scan.verdict == MessageJsonVerdict::Readable || scan.verdict == MessageJsonVerdict::NotJson;

  RecordingWriter writer;
  EchoingHelper helper(writer);
  helper.ProcessText(body);
  FuzzCheck(helper.CurrentMessage() == nullptr, "currentMessage is cleared");
  FuzzCheck(helper.handled == (isJson && withinLimits), "exactly the JSON bodies within the limits are handled");
  if (!withinLimits) isJson = false;  // answered as malformed
  FuzzCheck(!writer.frames.empty(), "every body gets an answer");

  if (isJson && HasNulInMemberName(parsed)) return 0;
  bool hasCallId = isJson && parsed.isObject() && parsed.isMember("_callId");
  bool utf8 = IsUtf8(body);
  for (const std::string& frame : writer.frames) {
    FuzzCheck(frame.size() <= MAX_OUTGOING_FRAME, "no frame over 1 MiB");
    Json::Value sent = ParseStrict(frame, !utf8);
    FuzzCheck(sent.isObject() && sent["type"].isString(), "an object with a string type");
    // Inside a call every frame answers it, a report that its handling failed
    // too; a body that is not JSON is no call (checked below).
    if (!hasCallId) {
      FuzzCheck(!sent.isMember("_responseId"), "no _responseId outside a call");
    } else {
      FuzzCheck(sent.isMember("_responseId"), "a reply carries _responseId");
      // Compared as written: readers differ on whether a large number is
      // signed or unsigned, which the text does not show.
      Json::FastWriter plain;
      FuzzCheck(plain.write(sent["_responseId"]) == plain.write(parsed["_callId"]), "_responseId is the call's _callId");
    }
  }
  if (!isJson) {
    FuzzCheck(writer.frames.size() == 1, "one report for a body that is not JSON");
    Json::Value report = ParseStrict(writer.frames[0]);
    FuzzCheck(report["type"] == "DEBUG_LOG", "a DEBUG_LOG for a body that is not JSON");
    const std::string prefix = "Invalid JSON received: ";
    std::string text = report["text"].asString();
    FuzzCheck(text.compare(0, prefix.size(), prefix) == 0, "the report's text");
    if (body.size() <= 128 * 1024 && utf8) FuzzCheck(text == prefix + body, "a short body is echoed whole");
  }
  return 0;
}
