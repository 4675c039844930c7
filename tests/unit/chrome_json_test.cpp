// What the Chrome-like reader makes of the text it accepts. Which texts
// Chrome accepts is judged by Chromium itself (tests/layers/manifest-judge).
#include "install/chrome_json.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::optional<std::string> StringOf(const std::string& json) {
  std::optional<Json::Value> value = ParseChromeJson("{\"s\": " + json + "}");
  if (!value) return std::nullopt;
  return (*value)["s"].asString();
}

TEST(ParseChromeJson, DecodesEscapesToTheirText) {
  const std::pair<const char*, std::string> cases[] = {
      {R"("\" \\ \/ \b \f \n \r \t")", "\" \\ / \b \f \n \r \t"},
      {R"("\u00e9\u4E2D")", "\xC3\xA9\xE4\xB8\xAD"},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {R"("\x41\x4f")", "AO"},
      {R"("\xff")", "\xC3\xBF"},  // U+00FF, not the byte
      {"\"a\nb\rc\"", "a\nb\rc"},
      {"\"\xE4\xB8\xAD\"", "\xE4\xB8\xAD"},
  };
  for (const auto& [json, text] : cases) {
    std::optional<std::string> decoded = StringOf(json);
    ASSERT_TRUE(decoded) << json;
    EXPECT_EQ(*decoded, text) << json;
  }
  std::optional<std::string> nul = StringOf(R"("a\u0000b")");
  ASSERT_TRUE(nul);
  EXPECT_EQ(*nul, std::string("a\0b", 3));
}

TEST(ParseChromeJson, KeepsTheLastOfRepeatedMembers) {
  std::optional<Json::Value> value = ParseChromeJson(R"({"a": 1, "b": 2, "a": "last"})");
  ASSERT_TRUE(value);
  EXPECT_EQ((*value)["a"].asString(), "last");
  EXPECT_EQ(value->size(), 2u);
}

TEST(ParseChromeJson, ReadsNumbersAndSkipsCommentsAndOneByteOrderMark) {
  std::optional<Json::Value> value = ParseChromeJson(
      "\xEF\xBB\xBF// head\n/*/{\"n\": [-0, 1.5e3, 1e-400 /* small */, 123456789012345678901234567890]}");
  ASSERT_TRUE(value);
  const Json::Value& numbers = (*value)["n"];
  EXPECT_EQ(numbers[0].asDouble(), 0.0);
  EXPECT_EQ(numbers[1].asDouble(), 1500.0);
  EXPECT_EQ(numbers[2].asDouble(), 0.0);
  EXPECT_DOUBLE_EQ(numbers[3].asDouble(), 1.2345678901234568e29);
}

std::string Nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The deepest nesting Chrome reads, and far beyond it: refused, never a crash.
TEST(ParseChromeJson, RefusesNestingBeyondChromesLimitWithoutThrowing) {
  EXPECT_TRUE(ParseChromeJson(Nested(CHROME_JSON_MAX_DEPTH)));
  EXPECT_FALSE(ParseChromeJson(Nested(CHROME_JSON_MAX_DEPTH + 1)));
  EXPECT_FALSE(ParseChromeJson(Nested(1000000)));
  EXPECT_FALSE(ParseChromeJson(std::string(1000000, '{')));
}

}  // namespace
