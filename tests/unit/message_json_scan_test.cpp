// The scan before Json::Reader: the reader must read the same from the
// shortened body as from the whole one, and the scan refuses only what the
// reader refuses or what no message holds.
#include "channel/message_json_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/json_number_cases.h"

namespace {

using json_number_cases::ReadAsJsonCpp;
using json_number_cases::ReadAsTheHost;
using json_number_cases::Repeat;

TEST(ScanMessageJson, TheReaderReadsLongNumbersAsFromTheWholeText) {
  for (const auto& row : json_number_cases::LongNumbers()) {
    SCOPED_TRACE(row.what);
    for (const std::string& body : {"{\"n\": " + row.number + "}", "[" + row.number + ", " + row.number + "]", row.number,
                                    "{\"a\":[1,{\"n\":" + row.number + "}] /* " + row.number + " */}"}) {
      MessageJsonScan scan = ScanMessageJson(body);
      if (scan.verdict == MessageJsonVerdict::Readable) {
        ASSERT_TRUE(scan.shortened.has_value());
        EXPECT_LT(scan.shortened->size(), body.size() - 100);
      }
      EXPECT_EQ(ReadAsTheHost(body), ReadAsJsonCpp(body));
    }
  }
}

TEST(ScanMessageJson, LeavesShortNumbersStringsCommentsAndTrailingTextAsTheyAre) {
  const std::string longDigits = Repeat("9", 2000);
  for (const std::string& body : std::vector<std::string>{
           std::string(R"({"type":"PING","_callId":-123.5e-7,"x":[0,-0,1E3,18446744073709551616]})"),
           "{\"s\":\"" + longDigits + "\"}",
           "{\"a\":1 // " + longDigits + "\n}",
           "{\"a\":1} " + longDigits,
           "[1] [[[[[[[" + Repeat("[", 1000),
           "\"text\" " + longDigits,
       }) {
    MessageJsonScan scan = ScanMessageJson(body);
    EXPECT_EQ(scan.verdict, MessageJsonVerdict::Readable) << body.substr(0, 60);
    EXPECT_FALSE(scan.shortened.has_value()) << body.substr(0, 60);
    EXPECT_NE(ReadAsJsonCpp(body), "parse failed") << body.substr(0, 60);
  }
}

TEST(ScanMessageJson, RefusesMoreItemsOrDeeperNestingThanAMessageHolds) {
  struct Row {
    std::string body;
    MessageJsonVerdict verdict;
  };
  const Row rows[] = {
      {"[" + Repeat("0,", 9) + "0]", MessageJsonVerdict::Readable},       // 11 items
      {"[" + Repeat("0,", 10) + "0]", MessageJsonVerdict::TooManyItems},  // 12
      {"{" + Repeat("\"a\":1,", 4) + "\"b\":[]}", MessageJsonVerdict::Readable},  // names count
      {"{" + Repeat("\"a\":1,", 5) + "\"b\":2}", MessageJsonVerdict::TooManyItems},
      {"[[[{\"a\":[]}]]]", MessageJsonVerdict::Readable},  // 5 deep
      {"[[[{\"a\":[[]]}]]]", MessageJsonVerdict::TooDeep},
      {"[[[[[[[[[[[[[", MessageJsonVerdict::TooDeep},  // before the reader would see it cut
      {"[1] " + Repeat("0,", 100), MessageJsonVerdict::Readable},  // after the value: not read
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ScanMessageJson(row.body, 11, 5).verdict, row.verdict) << row.body;
  }
}

// What the scan refuses as not JSON, the reader refuses too; what it takes,
// the reader reads as it would without the scan.
TEST(ScanMessageJson, AgreesWithTheReaderOnMalformedBodies) {
  for (const std::string& body : std::vector<std::string>{
           "", " ", "{", "}", "]", ",", ":", "[1,", "{\"a\"", "\"abc", "\"abc\\\"", "tru", "nul", "falsy", "x",
           "/", "/x", "/* open", "/*/", "/**/", "/**/1", "//\n1", "//\r1", "[1 2]", "[1}", "{\"a\":1,}", "{\"\":1,}",
           std::string("[1,\0 2]", 7), std::string("\0", 1), "[-]", "[-.]", "[1e]", "[1.e5]", "[.5]", "[01]",
           "{\"a\":\"\\x41\"}", "[\"\\ud800\"]", "[\"\\ud800x\"]", "{1:2}", "[1]]", "[[1]", "{\"a\" 1}",
           "[" + Repeat("1", 1000) + "e]", "[" + Repeat("1", 1000) + "e+]", "[-." + Repeat("0", 1000) + "]",
           "[" + Repeat("1", 1000) + ".5.5]", "[" + Repeat("1", 1000) + "x]",
       }) {
    MessageJsonScan scan = ScanMessageJson(body);
    if (scan.verdict == MessageJsonVerdict::NotJson) {
      EXPECT_EQ(ReadAsJsonCpp(body), "parse failed") << body.substr(0, 60);
    } else {
      EXPECT_EQ(scan.verdict, MessageJsonVerdict::Readable);
      EXPECT_EQ(ReadAsTheHost(body), ReadAsJsonCpp(body)) << body.substr(0, 60);
    }
  }
}

// The largest real messages fit.
TEST(ScanMessageJson, TakesTheLargestRealMessages) {
  std::string patterns = "\"*://*.example.com/*\"";
  for (int i = 1; i < 30000; ++i) patterns += ",\"*://*.site" + std::to_string(i) + ".example/*\"";
  const std::string options = R"({"type":"OPTIONS","_callId":9,"options":{"only-auto-urls":true,"enable-dep":true,)"
                              R"("autourl-list":[)" + patterns + R"(],"exclusion-list":[)" + patterns + "]}}";
  EXPECT_EQ(ScanMessageJson(options).verdict, MessageJsonVerdict::Readable);
  const std::string upgrade = R"({"type":"UPGRADE","_callId":1,"version":"7.9.0.0","fileContent":")" +
                              std::string(60u << 20, 'A') + "\"}";
  EXPECT_EQ(ScanMessageJson(upgrade).verdict, MessageJsonVerdict::Readable);
  EXPECT_EQ(ScanMessageJson("[" + Repeat("0,", MAX_MESSAGE_ITEMS) + "0]").verdict, MessageJsonVerdict::TooManyItems);
  EXPECT_EQ(ScanMessageJson(Repeat("[", MAX_MESSAGE_DEPTH) + Repeat("]", MAX_MESSAGE_DEPTH)).verdict,
            MessageJsonVerdict::Readable);
  EXPECT_EQ(ScanMessageJson(Repeat("[", MAX_MESSAGE_DEPTH + 1) + Repeat("]", MAX_MESSAGE_DEPTH + 1)).verdict,
            MessageJsonVerdict::TooDeep);
}

}  // namespace
