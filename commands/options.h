#pragma once
#include <json/json.h>

#include <cstdint>
#include <string>
#include <vector>

#include "notifications/url_rules.h"

// The DEP switches carried by an options object, true when absent.
struct DepSwitches {
  bool enableDep = true;
  bool enableAtlDep = true;
};

// The last options object sent by the extension. Each store replaces the
// whole object; a value that is not an object counts as no options.
class Options {
 public:
  DepSwitches Store(const Json::Value& value);
  // A copy of the stored member `name`, or of `defaultValue` when absent.
  Json::Value Get(const char* name, const Json::Value& defaultValue) const;
  // The stored member `name` itself, null when absent: no copy of a long list.
  const Json::Value& Member(const char* name) const;

 private:
  const Json::Value* Find(const char* name) const;

  Json::Value options_;
};

// Whether an on/off option is on, the way the options have always been read:
// true, a non-zero number, or a non-empty string, array or object.
bool OptionIsOn(const Json::Value& value);

// The URL rules of an options object, compiled once for every decision.
UrlRules UrlRulesOf(const Options& options);

// The "DEBUG_LOG" texts that tell the extension which patterns are not used
// and why: one each, cut to a readable length, and one for how many more.
std::vector<std::string> UnusedPatternReports(const UnusedPatterns& unused);
