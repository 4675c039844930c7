#pragma once
#include <json/json.h>

#include <string>

#include "channel/frame.h"

// Where outgoing frames go: the channel's output handle, or a test's recorder.
class IFrameWriter {
 public:
  virtual ~IFrameWriter() = default;
  virtual bool WriteFrame(const std::string& body) = 0;
};

// The message envelope: parses each received body, hands it to HandleMessage
// with the current message set, and stamps every message written meanwhile with the
// call's "_callId" as "_responseId".
class CNativeMessagingHelper {
 public:
  explicit CNativeMessagingHelper(IFrameWriter& output);
  virtual ~CNativeMessagingHelper();
  CNativeMessagingHelper(const CNativeMessagingHelper&) = delete;
  CNativeMessagingHelper& operator=(const CNativeMessagingHelper&) = delete;

  // Takes the body over, so that it can be freed once parsed: handling a
  // large message then needs no room for its text as well.
  virtual void ProcessText(std::string text);
  virtual void HandleMessage(const Json::Value& message);
  virtual void OnChannelClosed();

  bool SendJson(const Json::Value& value);
  bool SendType(const char* type);
  // Tells the extension about a received frame that was read past:
  // Oversized (longer than the bound) or Unallocatable (no memory for it).
  void ReportDroppedFrame(uint32_t length, FrameStatus reason);

  // With the "Debug" switch, failures that the host goes on from are told to
  // the extension; without it, nothing more is sent than the replies.
  void EnableFailureReports() { failureReports_ = true; }
  // A DEBUG_LOG with `text`, never carrying a "_responseId": a report is no
  // reply, so that a call still gets its own answer. Nothing without the switch.
  void ReportFailure(const std::string& text);

  // The message in handling; null between messages.
  const Json::Value* CurrentMessage() const { return currentMessage_; }

 private:
  bool SendDebugLog(const std::string& text);
  // The serialised message, with the "_callId" in handling as "_responseId"
  // when `asReply`.
  std::string FrameText(const Json::Value& value, bool asReply) const;
  bool Send(const Json::Value& value, bool asReply);

  IFrameWriter& output_;
  const Json::Value* currentMessage_ = nullptr;
  bool failureReports_ = false;
};

// The "text" of the DEBUG_LOG for a body that is not JSON. A long body is cut
// (at a character boundary) so that the report stays within Chrome's frame
// limit.
std::string InvalidJsonText(const std::string& body);
