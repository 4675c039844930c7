#include "commands/compat_mode.h"

#include "commands/message_members.h"

std::optional<int32_t> RequestedCompatMode(const Json::Value& message) {
  if (!HasMember(message, "newMode")) return 0;
  return Int32Value(message["newMode"]);
}
