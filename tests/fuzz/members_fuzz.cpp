// Member and option conversions over any JSON a message may carry: nothing
// raises a conversion error, and every value read is one the member really
// holds, or the caller's fallback.
#include <json/json.h>

#include <cmath>
#include <exception>
#include <string>

#include "channel/message_members.h"
#include "commands/compat_mode.h"
#include "commands/options.h"
#include "tabs/anchor_color.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

const char* const NAMES[] = {"type", "hostWindowId", "newMode", "innerWidth", "innerHeight", "anchorColor",
                             "enable-dep", "enable-atl-dep", "enable-chrome-popups", "_callId", "url", "options"};
constexpr int32_t FALLBACK = -12345;

// The member's numeric value as a double, when it is a number.
bool NumberOf(const Json::Value& value, double* number) {
  if (!value.isNumeric()) return false;
  *number = value.asDouble();
  return true;
}

void CheckMembers(const Json::Value& message) {
  for (const char* name : NAMES) {
    bool present = message.isObject() && message.isMember(name);
    FuzzCheck(HasMember(message, name) == present, "HasMember");
    Json::Value member = present ? message[name] : Json::Value();
    double number = 0;
    bool isNumber = present && NumberOf(member, &number);

    auto text = StringMember(message, name);
    FuzzCheck(!text || (member.isString() && *text == member.asString()), "a string member is the member's text");

    int32_t integer = Int32Member(message, name, FALLBACK);
    if (integer != FALLBACK) {
      FuzzCheck((isNumber && std::trunc(number) == integer) || (member.isBool() && integer == (member.asBool() ? 1 : 0)) ||
                    (present && member.isNull() && integer == 0),
                "an integer member is the member's value truncated");
    }

    int32_t pixels = PixelMember(message, name, FALLBACK);
    if (pixels != FALLBACK) {
      FuzzCheck((present && member.isBool() && pixels == (member.asBool() ? 1 : 0)) ||
                    (isNumber && std::trunc(number) == pixels),
                "a pixel member is the member's value truncated");
    }

    bool truth = BoolValue(member, true);
    bool falsehood = BoolValue(member, false);
    if (truth != falsehood) {
      FuzzCheck(!member.isNull() && !member.isBool() && !member.isNumeric(), "the fallback only for other types");
    } else if (member.isNumeric()) {
      FuzzCheck(truth == (number != 0), "a number is true when not zero");
    }
  }

  std::optional<int32_t> mode = RequestedCompatMode(message);
  if (!HasMember(message, "newMode")) FuzzCheck(mode && *mode == 0, "an absent mode asks for 0");
  if (mode && HasMember(message, "newMode")) {
    const Json::Value& asked = message["newMode"];
    double modeNumber = 0;
    FuzzCheck((NumberOf(asked, &modeNumber) && std::trunc(modeNumber) == *mode) ||
                  (asked.isBool() && *mode == (asked.asBool() ? 1 : 0)) || (asked.isNull() && *mode == 0),
              "a mode is the member's value truncated");
  }

  uint32_t color = AnchorColorFromJson(HasMember(message, "anchorColor") ? message["anchorColor"] : message, 0xFF000001u);
  FuzzCheck(color == 0xFF000001u || color <= 0x00FFFFFFu, "a colour is three bytes or unchanged");

  Options options;
  Json::Value stored = HasMember(message, "options") ? message["options"] : message;
  DepSwitches switches = options.Store(stored);
  for (const char* name : NAMES) {
    Json::Value fallback("absent");
    Json::Value got = options.Get(name, fallback);
    if (stored.isObject() && stored.isMember(name)) {
      FuzzCheck(got == stored[name], "an option is the stored member");
    } else {
      FuzzCheck(got == fallback, "an absent option is the default");
    }
  }
  if (!stored.isObject() || !stored.isMember("enable-dep")) FuzzCheck(switches.enableDep, "DEP on by default");
  if (!stored.isObject() || !stored.isMember("enable-atl-dep")) FuzzCheck(switches.enableAtlDep, "thunk emulation on by default");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Json::Value message;
  Json::Reader reader;
  const char* text = reinterpret_cast<const char*>(data);
  try {
    if (!reader.parse(text, text + size, message, false)) return 0;
  } catch (const std::exception&) {
    return 0;  // nesting past the parser's limit: the envelope turns that away
  }
  CheckMembers(message);
  return 0;
}
