#include "commands/options.h"

#include <gtest/gtest.h>

#include "channel/message_members.h"
#include "commands/upgrade_request.h"
#include "tabs/anchor_color.h"

namespace {

Json::Value Parse(const std::string& text) {
  Json::Value v;
  EXPECT_TRUE(Json::Reader().parse(text, v)) << text;
  return v;
}

TEST(Options, DefaultsBeforeAnyOptions) {
  Options options;
  EXPECT_EQ(options.Get("enable-chrome-popups", false), false);
  EXPECT_EQ(options.Get("autourl-list", Json::Value()), Json::Value());
}

TEST(Options, DepSwitchesFromEachStore) {
  struct Case {
    const char* options;
    bool enableDep, enableAtlDep;
  };
  const Case cases[] = {
      {"null", true, true},
      {"{}", true, true},
      {R"({"enable-dep":false})", false, true},
      {R"({"enable-atl-dep":false})", true, false},
      {R"({"enable-dep":0,"enable-atl-dep":2})", false, true},  // numbers convert
      {R"({"enable-dep":null})", false, true},                   // null converts to false
      {R"({"enable-dep":"no","enable-atl-dep":[false]})", true, true},  // other types count as absent
      {"[1,2]", true, true},
      {"\"x\"", true, true},
  };
  for (const Case& c : cases) {
    Options options;
    DepSwitches switches = options.Store(Parse(c.options));
    EXPECT_EQ(switches.enableDep, c.enableDep) << c.options;
    EXPECT_EQ(switches.enableAtlDep, c.enableAtlDep) << c.options;
  }
}

TEST(Options, EachStoreReplacesTheWholeObject) {
  Options options;
  options.Store(Parse(R"({"only-auto-urls":true,"autourl-list":["a"]})"));
  EXPECT_EQ(options.Get("only-auto-urls", false), true);
  options.Store(Parse(R"({"autourl-list":["b"]})"));
  EXPECT_EQ(options.Get("only-auto-urls", false), false);
  EXPECT_EQ(options.Get("autourl-list", Json::Value())[0], "b");
  options.Store(Parse("[\"not\",\"an\",\"object\"]"));
  EXPECT_EQ(options.Get("autourl-list", 5), 5);
}

TEST(AnchorColor, ElementsAreRedGreenBlueLowBytes) {
  struct Case {
    const char* value;
    uint32_t expected;
  };
  const Case cases[] = {
      {"[107,144,225]", INITIAL_ANCHOR_COLOR},
      {"[255,0,0]", 0x000000FF},
      {"[300,-1,0]", 0x0000FF2C},  // red 44, green 255, blue 0
      {"[10,20]", 0x0000140A},
      {"[]", 0},
      {"[1,2,3,4]", 0x00030201},
      {"[1.5,true,-0.9]", 0x00000101},  // the integer conversion: truncated, true as 1
      {"[\"x\",[1],{}]", 0},             // no integer value: read as 0
      {"[null,2.9,false]", 0x00000200},
      {"[4294967295,2147483648,-2147483649]", 0},  // out of the 32-bit range
  };
  for (const Case& c : cases) EXPECT_EQ(AnchorColorFromJson(Parse(c.value), 0x123456), c.expected) << c.value;
  for (const char* notArray : {"\"red\"", "7", "{}", "null"})
    EXPECT_EQ(AnchorColorFromJson(Parse(notArray), 0x123456), 0x123456u) << notArray;
}

// The JSON library's asInt() is the reference: the same values convert, and
// where it would raise an error there is no value.
TEST(MessageMembers, Int32ValueFollowsTheLibrarysIntegerConversion) {
  struct Case {
    const char* json;
    std::optional<int32_t> expected;
  };
  const Case cases[] = {
      {"7", 7},
      {"-2147483648", INT32_MIN},
      {"2147483647", INT32_MAX},
      {"3.0", 3},
      {"1.5", 1},
      {"-1.9", -1},
      {"-0.5", 0},
      {"2147483647.0", INT32_MAX},
      {"-2147483648.0", INT32_MIN},
      {"true", 1},
      {"false", 0},
      {"null", 0},
      {"2147483648", std::nullopt},
      {"4294967295", std::nullopt},
      {"-2147483649", std::nullopt},
      {"2147483647.5", std::nullopt},
      {"-2147483648.5", std::nullopt},
      {"1e300", std::nullopt},
      {"\"5\"", std::nullopt},
      {"[5]", std::nullopt},
      {"{}", std::nullopt},
  };
  for (const Case& c : cases) {
    Json::Value value = Parse(std::string("[") + c.json + "]")[0];
    EXPECT_EQ(Int32Value(value), c.expected) << c.json;
    if (c.expected) {
      EXPECT_EQ(value.asInt(), *c.expected) << c.json;
    } else {
      EXPECT_ANY_THROW(value.asInt()) << c.json;
    }
  }
}

TEST(MessageMembers, WrongTypesCountAsAbsent) {
  Json::Value m = Parse(R"({"type":"T","s":5,"i":7,"f":1.5,"big":4294967296,"n":null,"o":{}})");
  EXPECT_EQ(MessageType(m), "T");
  EXPECT_EQ(StringMember(m, "s"), std::nullopt);
  EXPECT_EQ(Int32Member(m, "i", 0), 7);
  EXPECT_EQ(Int32Member(m, "f", -1), 1);
  EXPECT_EQ(Int32Member(m, "n", -1), 0);
  EXPECT_EQ(Int32Member(m, "big", -1), -1);
  EXPECT_EQ(Int32Member(m, "o", 9), 9);
  EXPECT_EQ(Int32Member(m, "missing", 9), 9);
  for (const char* root : {"[1]", "\"type\"", "null", "3"}) {
    EXPECT_FALSE(HasMember(Parse(root), "type")) << root;
    EXPECT_EQ(MessageType(Parse(root)), std::nullopt) << root;
  }
  EXPECT_EQ(MessageType(Parse(R"({"type":["PING"]})")), std::nullopt);
}

TEST(MessageMembers, PixelSizesTruncateNumbersAndRefuseTheRest) {
  Json::Value m = Parse(R"({"i":-1,"f":799.9,"nf":-0.5,"t":true,"n":false,"big":2147483648,"low":-2147483649.5,"min":-2147483648.7,
                           "max":2147483647.9,"huge":1e300,"s":"800","a":[800],"z":null})");
  EXPECT_EQ(PixelMember(m, "i", 9), -1);
  EXPECT_EQ(PixelMember(m, "f", 9), 799);
  EXPECT_EQ(PixelMember(m, "nf", 9), 0);
  EXPECT_EQ(PixelMember(m, "t", 9), 1);
  EXPECT_EQ(PixelMember(m, "n", 9), 0);
  EXPECT_EQ(PixelMember(m, "max", 9), INT32_MAX);
  EXPECT_EQ(PixelMember(m, "min", 9), INT32_MIN);
  for (const char* refused : {"big", "low", "huge", "s", "a", "z", "missing"})
    EXPECT_EQ(PixelMember(m, refused, 9), 9) << refused;
  EXPECT_EQ(PixelMember(Parse("[1]"), "i", 9), 9);
}

TEST(UpgradeRequest, StringsAreTakenAndMissingOrNullMembersAreAbsent) {
  std::optional<UpgradeRequest> request =
      ReadUpgradeRequest(Parse(R"({"type":"UPGRADE","fileContent":"QQ==","manifestContent":null,"version":"8.0.0.0"})"));
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->fileContent, "QQ==");
  EXPECT_EQ(request->manifestContent, std::nullopt);
  EXPECT_EQ(request->version, "8.0.0.0");

  request = ReadUpgradeRequest(Parse(R"({"type":"UPGRADE","manifestContent":""})"));
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->fileContent, std::nullopt);
  EXPECT_EQ(request->manifestContent, "");
  EXPECT_EQ(request->version, std::nullopt);
}

TEST(UpgradeRequest, AMemberOfAnotherTypeMakesTheRequestMalformed) {
  for (const char* name : {"fileContent", "manifestContent", "version"}) {
    for (const char* value : {"123", "true", "false", "0", "[\"8.0.0.0\"]", "{}"}) {
      std::string message = std::string(R"({"type":"UPGRADE","version":"8.0.0.0","fileContent":"QQ==",")") + name +
                            "\":" + value + "}";
      EXPECT_FALSE(ReadUpgradeRequest(Parse(message)).has_value()) << message;
    }
  }
}

}  // namespace

namespace {

// A list of thousands of bad patterns is told in a few frames: the first by
// name, each cut to a readable length at a character boundary, then a count.
TEST(Options, UnusablePatternsAreReportedByNameThenCounted) {
  Json::Value options(Json::objectValue);
  options["only-auto-urls"] = true;
  Json::Value& list = options["autourl-list"];
  std::string longOne = "r/(" + std::string(253, 'a') + "\xC3\xBC" + std::string(40, 'b');
  list.append(longOne);
  for (int i = 0; i < 1000; ++i) list.append("r/[" + std::to_string(i));
  list.append("*://fine.example/*");
  Options stored;
  stored.Store(options);
  UrlRules rules = UrlRulesOf(stored);
  std::vector<std::string> reports = UnusedPatternReports(rules.Unused());
  ASSERT_EQ(reports.size(), 17u);
  // The cut falls before the two bytes of the "u" with diaeresis, not inside them.
  EXPECT_EQ(reports[0], "Pattern of autourl-list not used, not a valid expression: r/(" + std::string(253, 'a') +
                            "... (" + std::to_string(longOne.size()) + " bytes)");
  EXPECT_EQ(reports[1], "Pattern of autourl-list not used, not a valid expression: r/[0");
  EXPECT_EQ(reports[16], "985 more patterns not used");
  EXPECT_FALSE(rules.ShouldReturnToChrome(L"http://fine.example/x"));
}

}  // namespace
