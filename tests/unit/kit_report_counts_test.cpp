// The test kit's closing count, read from GoogleTest reports as scripts/test
// reads them.
#include <gtest/gtest.h>

#include "tools/windows/kit_report/report_counts.h"

namespace {

const char REPORT[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<testsuites tests=\"7\" failures=\"1\" disabled=\"1\" errors=\"1\" time=\"1.5\" name=\"AllTests\">\n"
    "  <testsuite name=\"A\" tests=\"7\">\n"
    "    <testcase name=\"x\"><skipped message=\"Wine-only\"/></testcase>\n"
    "    <testcase name=\"y\"><skipped message=\"also\"/></testcase>\n"
    "  </testsuite>\n"
    "</testsuites>\n";

TEST(KitReportCounts, CountsLikeTheTestScript) {
  std::optional<ReportCounts> counts = CountReport(REPORT);
  ASSERT_TRUE(counts);
  EXPECT_EQ(counts->tests, 7);
  EXPECT_EQ(counts->failed, 2);
  EXPECT_EQ(counts->disabled, 1);
  EXPECT_EQ(counts->skipped, 2);
  EXPECT_EQ(counts->Passed(), 2);
}

TEST(KitReportCounts, AnythingButAWholeReportIsNone) {
  std::string whole = REPORT;
  const std::string cases[] = {
      "",
      whole.substr(0, whole.find("</testsuites>")),                        // cut short
      std::string(whole).replace(whole.find(" errors=\"1\""), 11, ""),    // an attribute missing
      std::string(whole).replace(whole.find("tests=\"7\""), 9, "tests=\"x\""),
  };
  for (const std::string& text : cases) EXPECT_FALSE(CountReport(text)) << text;
}

}  // namespace
