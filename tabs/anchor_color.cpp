#include "tabs/anchor_color.h"

namespace {

uint32_t LowByteOf(const Json::Value& array, Json::ArrayIndex index) {
  if (index >= array.size()) return 0;
  const Json::Value& element = array[index];
  if (element.isInt()) return static_cast<uint32_t>(element.asInt()) & 0xFFu;
  if (element.isUInt()) return element.asUInt() & 0xFFu;
  return 0;
}

}  // namespace

uint32_t AnchorColorFromJson(const Json::Value& value, uint32_t current) {
  if (!value.isArray()) return current;
  return LowByteOf(value, 0) | LowByteOf(value, 1) << 8 | LowByteOf(value, 2) << 16;
}
