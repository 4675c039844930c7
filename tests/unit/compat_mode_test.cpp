#include "commands/compat_mode.h"

#include <gtest/gtest.h>

namespace {

Json::Value Parse(const std::string& text) {
  Json::Value value;
  Json::Reader reader;
  EXPECT_TRUE(reader.parse(text, value)) << text;
  return value;
}

TEST(CompatMode, NumbersAreTakenAndAnAbsentModeIsZero) {
  struct Case {
    const char* message;
    int32_t mode;
  };
  const Case cases[] = {
      {R"({"type":"SET_COMPAT_MODE","newMode":11001})", 11001},
      {R"({"type":"SET_COMPAT_MODE","newMode":0})", 0},
      {R"({"type":"SET_COMPAT_MODE"})", 0},
      {R"({"type":"SET_COMPAT_MODE","newMode":-1})", -1},
      {R"({"type":"SET_COMPAT_MODE","newMode":-2147483648})", INT32_MIN},
      {R"({"type":"SET_COMPAT_MODE","newMode":2147483647})", INT32_MAX},
      {R"({"type":"SET_COMPAT_MODE","newMode":9000.0})", 9000},
      {R"({"type":"SET_COMPAT_MODE","newMode":1.5})", 1},
      {R"({"type":"SET_COMPAT_MODE","newMode":-7.9})", -7},
      {R"({"type":"SET_COMPAT_MODE","newMode":null})", 0},
      {R"({"type":"SET_COMPAT_MODE","newMode":true})", 1},
      {R"({"type":"SET_COMPAT_MODE","newMode":false})", 0},
  };
  for (const Case& c : cases) {
    std::optional<int32_t> mode = RequestedCompatMode(Parse(c.message));
    ASSERT_TRUE(mode.has_value()) << c.message;
    EXPECT_EQ(*mode, c.mode) << c.message;
  }
}

TEST(CompatMode, AModeWithoutAnIntegerValueAsksForNothing) {
  for (const char* member : {R"("11001")", "[11001]", R"({"mode":1})", "2147483648", "-2147483649", "4294967295",
                             "2147483647.5", "1e300"}) {
    std::string message = std::string(R"({"type":"SET_COMPAT_MODE","newMode":)") + member + "}";
    EXPECT_FALSE(RequestedCompatMode(Parse(message)).has_value()) << message;
  }
}

}  // namespace
