#include "commands/options.h"

#include "channel/message_members.h"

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
