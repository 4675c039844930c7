#include "tabs/anchor_color.h"

#include "channel/message_members.h"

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
