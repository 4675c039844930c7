/*
 * Keeps the last options object and reads members from it. Store replaces the object, resets it to
 * null when the value is not an object, and returns the two DEP switches parsed from it. Get and
 * Member look members up through Find, which answers null whenever no object is stored. OptionIsOn
 * gives the on/off reading used for switches, UrlRulesOf builds URL rules from three members, and
 * UnusedPatternReports turns unused patterns into message texts.
 */
#include "commands/options.h"

#include <cstring>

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
    // A switch left out keeps DepSwitches' default of true.
    if (options_.isMember("enable-dep")) switches.enableDep = BoolValue(options_["enable-dep"], true);
    if (options_.isMember("enable-atl-dep")) switches.enableAtlDep = BoolValue(options_["enable-atl-dep"], true);
  }
  return switches;
}

Json::Value Options::Get(const char* name, const Json::Value& defaultValue) const {
  const Json::Value* found = Find(name);
  return found != nullptr ? *found : defaultValue;
}

const Json::Value& Options::Member(const char* name) const {
  const Json::Value* found = Find(name);
  return found != nullptr ? *found : Json::Value::nullSingleton();
}

const Json::Value* Options::Find(const char* name) const {
  // The end pointer lets find take the name as a byte range; on a null stored value find is never
  // called.
  return options_.isObject() ? options_.find(name, name + std::strlen(name)) : nullptr;
}

bool OptionIsOn(const Json::Value& value) {
  switch (value.type()) {
    case Json::booleanValue:
      return value.asBool();
    case Json::intValue:
    case Json::uintValue:
    case Json::realValue:
      // Any non-zero number counts as on: 0.5 gives true, while 0 and -0.0 give false.
      return value.asDouble() != 0.0;
    case Json::stringValue:
      return !value.asString().empty();
    case Json::arrayValue:
    case Json::objectValue:
      return !value.empty();
    default:
      // Null counts as off.
      return false;
  }
}

UrlRules UrlRulesOf(const Options& options) {
  // "only-auto-urls" defaults to false when absent; the two lists are references to the stored
  // members, or the shared null value when missing.
  return UrlRules(OptionIsOn(options.Get("only-auto-urls", false)), options.Member("autourl-list"),
                  options.Member("exclusion-list"));
}

std::vector<std::string> UnusedPatternReports(const UnusedPatterns& unused) {
  std::vector<std::string> reports;
  for (const UnusedPattern& named : unused.Named()) {
    reports.push_back("Pattern of " + named.list + " not used, " + named.reason + ": " + named.pattern);
  }
  // Example: a Count of 7 with 5 named entries gives five texts, then "2 more patterns not used".
  if (unused.Count() > unused.Named().size()) {
    reports.push_back(std::to_string(unused.Count() - unused.Named().size()) + " more patterns not used");
  }
  return reports;
}
