// The scan before Json::Reader on the C runtime that ships: MinGW's
// conversion reads the shortened numbers as it reads the whole ones.
#include <gtest/gtest.h>

#include <string>

#include "channel/message_json_scan.h"
#include "tests/json_number_cases.h"

namespace {

TEST(MessageJsonScanOnWindows, TheReaderReadsLongNumbersAsFromTheWholeText) {
  for (const auto& row : json_number_cases::LongNumbers()) {
    SCOPED_TRACE(row.what);
    const std::string body = "{\"type\":\"PING\",\"n\":[" + row.number + ",-" + row.number + "]}";
    EXPECT_EQ(json_number_cases::ReadAsTheHost(body), json_number_cases::ReadAsJsonCpp(body));
  }
}

}  // namespace
