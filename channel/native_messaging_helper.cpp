#include "channel/native_messaging_helper.h"

#include <exception>

#include "atl/text.h"
#include "channel/frame.h"
#include "channel/message_json_scan.h"

namespace {

// A body echoed in DEBUG_LOG may grow six-fold when escaped; this keeps the
// report well inside the outgoing frame limit.
constexpr size_t MAX_ECHOED_BODY = 128 * 1024;

// Clears the current message on every way out of a handling, exceptions included.
class CurrentMessageScope {
 public:
  CurrentMessageScope(const Json::Value*& slot, const Json::Value& message) : slot_(slot) { slot_ = &message; }
  ~CurrentMessageScope() { slot_ = nullptr; }

 private:
  const Json::Value*& slot_;
};

Json::Value DebugLogMessage(const std::string& text) {
  Json::Value message(Json::objectValue);
  message["type"] = "DEBUG_LOG";
  message["text"] = text;
  return message;
}

}  // namespace

std::string InvalidJsonText(const std::string& body) {
  std::string text = "Invalid JSON received: ";
  if (body.size() <= MAX_ECHOED_BODY) return text + body;
  text.append(body, 0, Utf8BoundaryAtOrBefore(body, MAX_ECHOED_BODY));
  text += "... (" + std::to_string(body.size()) + " bytes)";
  return text;
}

CNativeMessagingHelper::CNativeMessagingHelper(IFrameWriter& output) : output_(output) {}

CNativeMessagingHelper::~CNativeMessagingHelper() = default;

void CNativeMessagingHelper::ProcessText(std::string text) {
  // The scan refuses, before any tree is built, what no message holds: the
  // tree costs about a hundred bytes per value. It also shortens long
  // numbers, which the C runtime would convert in quadratic time.
  MessageJsonScan scan = ScanMessageJson(text);
  Json::Value root;
  bool parsed = false;
  if (scan.verdict == MessageJsonVerdict::Readable) {
    const std::string& json = scan.shortened ? *scan.shortened : text;
    try {
      Json::Reader reader;
      // The range form: the string form first copies the whole body into the
      // reader, one more body's worth of memory for every frame.
      // Comments are not collected: the writer would put them back into any
      // reply that copies a value (the "_responseId"), and a line comment
      // written before a closing bracket makes the frame unreadable.
      parsed = reader.parse(json.data(), json.data() + json.size(), root, false);
    } catch (const std::exception&) {
      parsed = false;  // the parser's own limits count as bad JSON
    }
  }
  scan.shortened.reset();
  if (!parsed) {
    SendDebugLog(InvalidJsonText(text));
    return;
  }
  // The text is done with: free it before handling, which may copy large
  // parts of the message.
  std::string().swap(text);
  // Nothing a message carries may end the host: an error while handling it is
  // reported and the channel goes on. The report answers the call, so that the
  // extension's pending call ends instead of waiting for a reply.
  CurrentMessageScope scope(currentMessage_, root);
  try {
    HandleMessage(root);
  } catch (const std::exception& error) {
    Send(DebugLogMessage(std::string("Message not handled: ") + error.what()), true);
  }
}

void CNativeMessagingHelper::HandleMessage(const Json::Value&) {}

void CNativeMessagingHelper::OnChannelClosed() {}

bool CNativeMessagingHelper::SendJson(const Json::Value& value) { return Send(value, true); }

bool CNativeMessagingHelper::SendType(const char* type) {
  Json::Value message(Json::objectValue);
  message["type"] = type;
  return SendJson(message);
}

void CNativeMessagingHelper::ReportDroppedFrame(uint32_t length, FrameStatus reason) {
  std::string why = reason == FrameStatus::Unallocatable
                        ? "not enough memory to take it"
                        : "longer than " + std::to_string(MAX_INCOMING_FRAME) + " bytes";
  SendDebugLog("Frame of " + std::to_string(length) + " bytes dropped: " + why);
}

void CNativeMessagingHelper::ReportFailure(const std::string& text) {
  if (failureReports_) SendDebugLog(text);
}

bool CNativeMessagingHelper::SendDebugLog(const std::string& text) {
  // Reports about the channel itself are never replies to a call.
  return Send(DebugLogMessage(text), false);
}

std::string CNativeMessagingHelper::FrameText(const Json::Value& value, bool asReply) const {
  Json::StyledWriter writer;
  if (!asReply || currentMessage_ == nullptr || !currentMessage_->isObject() || !currentMessage_->isMember("_callId"))
    return writer.write(value);
  Json::Value stamped(value);
  stamped["_responseId"] = (*currentMessage_)["_callId"];
  return writer.write(stamped);
}

bool CNativeMessagingHelper::Send(const Json::Value& value, bool asReply) {
  std::string text = FrameText(value, asReply);
  if (text.size() <= MAX_OUTGOING_FRAME) return output_.WriteFrame(text);
  // Chrome would close the channel on such a frame; tell the extension
  // instead, still as the answer to its call so that the call does not hang.
  std::string type = value.isObject() && value["type"].isString() ? value["type"].asString() : "";
  Json::Value report = DebugLogMessage("Message " + type + " of " + std::to_string(text.size()) +
                                       " bytes not sent: longer than the channel allows");
  text = FrameText(report, asReply);
  // A call id too long to echo cannot be answered at all.
  if (text.size() > MAX_OUTGOING_FRAME) text = FrameText(report, false);
  return output_.WriteFrame(text);
}
