// The fake Chrome as the docking end-to-end tests and the demo drive it.
#include <gtest/gtest.h>

#include "fake_chrome.h"

namespace {

TEST(FakeChromeE2E, StartsReportsAndQuits) {
  WinePrefix prefix("e2e");
  FakeChrome chrome(prefix, {"--window", "Tab \xc3\xbc - Google Chrome", "--content", "--anchor", "40", "--window",
                             "Old", "--old", "--maximized"});
  ASSERT_TRUE(chrome.Ready());
  ASSERT_EQ(chrome.Windows().size(), 2u);
  EXPECT_NE(chrome.Windows()[0], 0u);
  EXPECT_NE(chrome.Windows()[0], chrome.Windows()[1]);
  EXPECT_TRUE(chrome.Report().empty());  // its own content child is not docked
  EXPECT_EQ(chrome.Command("anchor 1 50"), std::vector<std::string>{"ok"});
  EXPECT_EQ(chrome.Command("title 0 Other title"), std::vector<std::string>{"ok"});
  EXPECT_EQ(chrome.Command("anchor 2 50").back().rfind("error", 0), 0u);
  EXPECT_EQ(chrome.Quit(), 0);
}

TEST(FakeChromeE2E, BadArgumentsEndWithUsage) {
  WinePrefix prefix("e2e");
  FakeChrome chrome(prefix, {"--content"});
  EXPECT_FALSE(chrome.Ready());
  EXPECT_EQ(chrome.Quit(), 2);
}

}  // namespace
