/*
 * Checks an "UPGRADE" message: each of its three members must be a string, null or missing, or no
 * request is produced. Valid members are read with StringMember into the request.
 */
#include "commands/upgrade_request.h"

#include "commands/message_members.h"

namespace {

bool IsStringOrAbsent(const Json::Value& message, const char* name) {
  if (!HasMember(message, name)) return true;
  const Json::Value& member = message[name];
  // Null passes like an absent member.
  return member.isString() || member.isNull();
}

}  // namespace

std::optional<UpgradeRequest> ReadUpgradeRequest(const Json::Value& message) {
  for (const char* name : {"fileContent", "manifestContent", "version"}) {
    if (!IsStringOrAbsent(message, name)) return std::nullopt;
  }
  return UpgradeRequest{StringMember(message, "fileContent"), StringMember(message, "manifestContent"),
                        StringMember(message, "version")};
}
