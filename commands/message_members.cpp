#include "commands/message_members.h"

#include <cmath>

bool HasMember(const Json::Value& message, const char* name) {
  return message.isObject() && message.isMember(name);
}

std::optional<std::string> StringMember(const Json::Value& message, const char* name) {
  if (!HasMember(message, name)) return std::nullopt;
  const Json::Value& member = message[name];
  if (!member.isString()) return std::nullopt;
  return member.asString();
}

std::optional<int32_t> Int32Value(const Json::Value& value) {
  switch (value.type()) {
    case Json::nullValue:
      return 0;
    case Json::booleanValue:
      return value.asBool() ? 1 : 0;
    case Json::intValue:
    case Json::uintValue:
      if (!value.isInt()) return std::nullopt;
      return value.asInt();
    case Json::realValue: {
      // The range is that of the number itself, before truncation, as the
      // library checks it.
      double number = value.asDouble();
      if (!(number >= INT32_MIN && number <= INT32_MAX)) return std::nullopt;
      return static_cast<int32_t>(number);
    }
    default:
      return std::nullopt;
  }
}

int32_t Int32Member(const Json::Value& message, const char* name, int32_t fallback) {
  if (!HasMember(message, name)) return fallback;
  return Int32Value(message[name]).value_or(fallback);
}

int32_t PixelMember(const Json::Value& message, const char* name, int32_t fallback) {
  if (!HasMember(message, name)) return fallback;
  const Json::Value& member = message[name];
  if (member.isBool()) return member.asBool() ? 1 : 0;
  if (member.isInt()) return member.asInt();
  if (!member.isDouble()) return fallback;
  double truncated = std::trunc(member.asDouble());
  if (!(truncated >= INT32_MIN && truncated <= INT32_MAX)) return fallback;
  return static_cast<int32_t>(truncated);
}

bool BoolValue(const Json::Value& value, bool fallback) {
  if (value.isBool() || value.isNumeric() || value.isNull()) return value.asBool();
  return fallback;
}

std::optional<std::string> MessageType(const Json::Value& message) {
  return StringMember(message, "type");
}
