#include "commands/message_members.h"

bool HasMember(const Json::Value& message, const char* name) {
  return message.isObject() && message.isMember(name);
}

std::optional<std::string> StringMember(const Json::Value& message, const char* name) {
  if (!HasMember(message, name)) return std::nullopt;
  const Json::Value& member = message[name];
  if (!member.isString()) return std::nullopt;
  return member.asString();
}

int32_t Int32Member(const Json::Value& message, const char* name, int32_t fallback) {
  if (!HasMember(message, name)) return fallback;
  const Json::Value& member = message[name];
  if (!member.isInt()) return fallback;
  return member.asInt();
}

bool BoolValue(const Json::Value& value, bool fallback) {
  if (value.isBool() || value.isNumeric() || value.isNull()) return value.asBool();
  return fallback;
}

std::optional<std::string> MessageType(const Json::Value& message) {
  return StringMember(message, "type");
}
