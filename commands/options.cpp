#include "commands/options.h"

#include "commands/message_members.h"

DepSwitches Options::Store(const Json::Value& value) {
  // Not a ?: between the reference and a temporary, which would copy a
  // large options object twice.
  if (value.isObject()) {
    options_ = value;
  } else {
    options_ = Json::Value();
  }
  DepSwitches switches;
  if (options_.isObject()) {
    if (options_.isMember("enable-dep")) switches.enableDep = BoolValue(options_["enable-dep"], true);
    if (options_.isMember("enable-atl-dep")) switches.enableAtlDep = BoolValue(options_["enable-atl-dep"], true);
  }
  return switches;
}

Json::Value Options::Get(const char* name, const Json::Value& defaultValue) const {
  if (options_.isObject() && options_.isMember(name)) return options_[name];
  return defaultValue;
}

bool OptionIsOn(const Json::Value& value) {
  switch (value.type()) {
    case Json::booleanValue:
      return value.asBool();
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue:
      return value.asDouble() != 0.0;
    case Json::stringValue:
      return !value.asString().empty();
    case Json::arrayValue:
    case Json::objectValue:
      return !value.empty();
    default:
      return false;
  }
}

namespace {

uint32_t LowByteOf(const Json::Value& array, Json::ArrayIndex index) {
  if (index >= array.size()) return 0;
  return static_cast<uint32_t>(Int32Value(array[index]).value_or(0)) & 0xFFu;
}

}  // namespace

uint32_t AnchorColorFromJson(const Json::Value& value, uint32_t current) {
  if (!value.isArray()) return current;
  return LowByteOf(value, 0) | LowByteOf(value, 1) << 8 | LowByteOf(value, 2) << 16;
}
