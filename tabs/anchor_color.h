#pragma once
#include <json/json.h>

#include <cstdint>

// The anchor colour marks the page area in Chrome: red 107, green 144, blue 225.
inline constexpr uint32_t INITIAL_ANCHOR_COLOR = 0x00E1906B;

// Elements 0, 1 and 2 as red, green and blue (0x00BBGGRR), keeping the low
// 8 bits of each; an element that is missing or has no integer value
// (Int32Value) reads as 0. Anything but an array leaves `current` unchanged.
uint32_t AnchorColorFromJson(const Json::Value& value, uint32_t current);

// Where a docked window's placement reads the colour it looks for. Asked at
// every search, so that a later "CREATE" carrying a colour reaches every tab.
class IAnchorColorSource {
 public:
  virtual uint32_t AnchorColor() const = 0;

 protected:
  ~IAnchorColorSource() = default;
};
