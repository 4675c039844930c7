#pragma once
#include <json/json.h>

#include <cstdint>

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
  const Json::Value& Stored() const { return options_; }

 private:
  Json::Value options_;
};

// Whether an on/off option is on, the way the options have always been read:
// true, a non-zero number, or a non-empty string, array or object.
bool OptionIsOn(const Json::Value& value);

// The anchor colour marks the page area in Chrome: red 107, green 144, blue 225.
inline constexpr uint32_t INITIAL_ANCHOR_COLOR = 0x00E1906B;

// Elements 0, 1 and 2 as red, green and blue (0x00BBGGRR), keeping the low
// 8 bits of each; an element that is missing or has no integer value
// (Int32Value) reads as 0. Anything but an array leaves `current` unchanged.
uint32_t AnchorColorFromJson(const Json::Value& value, uint32_t current);
