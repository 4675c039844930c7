// Docking tabs of the real host into the fake Chrome's windows, as the
// extension drives it.
#include <gtest/gtest.h>

#include <thread>

#include "fake_chrome.h"
#include "host_exchange_test.h"

namespace {

using namespace std::chrono_literals;

class DockingE2eTest : public HostExchangeTest {
 protected:
  static std::string Geometry(const FakeChrome::Docked& docked) {
    return std::to_string(docked.x) + "," + std::to_string(docked.y) + " " + std::to_string(docked.width) + "x" +
           std::to_string(docked.height) + (docked.visible ? " shown" : " hidden");
  }
  // The one docked window's geometry once it equals `expected`, or as last seen.
  static std::string GeometryWithin(FakeChrome& chrome, const std::string& expected,
                                    std::chrono::milliseconds timeout = 3s) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string seen;
    for (;;) {
      std::vector<FakeChrome::Docked> docked = chrome.Report();
      seen = docked.size() == 1 ? Geometry(docked[0]) : std::to_string(docked.size()) + " docked";
      if (seen == expected || std::chrono::steady_clock::now() > deadline) return seen;
      std::this_thread::sleep_for(100ms);
    }
  }
};

// Client area 1000x700 with a caption: a border of 5 (no desktop composition
// under Wine). The anchor at row 90 lies within the search above the first
// target's top (95), so the window's top goes to 91.
TEST_F(DockingE2eTest, ADockedTabFollowsTheExtensionsCommands) {
  FakeChrome chrome(SharedPrefix("e2e"), {"--window", "World News - Google Chrome", "--content", "--anchor", "90"});
  ASSERT_TRUE(chrome.Ready());
  ASSERT_EQ(Reply(R"({"type":"CREATE"})"), R"({"hostWindowId":1,"type":"CREATE_SUCCESS"})");
  EXPECT_EQ(Reply(R"({"type":"CAN_ATTACH","_callId":"can"})"), R"({"_responseId":"can","type":"OK"})");

  EXPECT_TRUE(Exchange(R"({"type":"TABACTIVATED","hostWindowId":1})").empty());
  EXPECT_TRUE(chrome.Report().empty());

  EXPECT_EQ(Reply(R"({"type":"ATTACH","hostWindowId":1,"tabTitle":"News","innerWidth":800,"innerHeight":600,
                      "_callId":"a1"})"),
            R"({"_responseId":"a1","hostWindowId":1,"type":"ATTACH_SUCCESS"})");
  std::vector<FakeChrome::Docked> docked = chrome.Report();
  ASSERT_EQ(docked.size(), 1u);
  EXPECT_EQ(docked[0].parent, chrome.Windows()[0]);
  EXPECT_EQ(Geometry(docked[0]), "195,91 800x600 shown");

  EXPECT_TRUE(Exchange(R"({"type":"TABDEACTIVATED","hostWindowId":1})").empty());
  EXPECT_EQ(GeometryWithin(chrome, "195,91 800x600 hidden"), "195,91 800x600 hidden");
  EXPECT_TRUE(Exchange(R"({"type":"TABACTIVATED","hostWindowId":1})").empty());
  EXPECT_EQ(GeometryWithin(chrome, "195,91 800x600 shown"), "195,91 800x600 shown");

  // No anchor within reach of the new top: the target itself after a tick.
  EXPECT_TRUE(Exchange(R"({"type":"RESIZE","hostWindowId":1,"innerWidth":600,"innerHeight":400})").empty());
  EXPECT_EQ(GeometryWithin(chrome, "395,295 600x400 shown"), "395,295 600x400 shown");
  // -1 keeps the target.
  EXPECT_TRUE(Exchange(R"({"type":"RESIZE","hostWindowId":1,"innerWidth":-1,"innerHeight":300})").empty());
  EXPECT_EQ(GeometryWithin(chrome, "395,295 600x400 shown", 500ms), "395,295 600x400 shown");

  // A title no window carries: retry, and the tab stays where it is.
  EXPECT_EQ(Reply(R"({"type":"ATTACH","hostWindowId":1,"tabTitle":"Sports","innerWidth":10,"innerHeight":10})"),
            R"({"hostWindowId":1,"type":"ATTACH_RETRY"})");
  EXPECT_EQ(GeometryWithin(chrome, "395,295 600x400 shown", 500ms), "395,295 600x400 shown");
  // No title to look for: a failure, also when it is no string.
  for (const char* untitled : {R"({"type":"ATTACH","hostWindowId":1,"innerWidth":800,"innerHeight":600})",
                               R"({"type":"ATTACH","hostWindowId":1,"tabTitle":42})"}) {
    EXPECT_EQ(Reply(untitled), R"({"hostWindowId":1,"type":"ATTACH_FAILED"})") << untitled;
  }

  EXPECT_TRUE(Exchange(R"({"type":"DETACH","hostWindowId":1})").empty());
  EXPECT_TRUE(chrome.Report().empty());
  EXPECT_TRUE(Exchange(R"({"type":"TABACTIVATED","hostWindowId":1})").empty());
  EXPECT_TRUE(chrome.Report().empty());
  EXPECT_EQ(Reply(R"({"type":"ATTACH","hostWindowId":1,"tabTitle":"World","innerWidth":800,"innerHeight":600})"),
            R"({"hostWindowId":1,"type":"ATTACH_SUCCESS"})");
  EXPECT_EQ(GeometryWithin(chrome, "195,91 800x600 shown"), "195,91 800x600 shown");
}

TEST_F(DockingE2eTest, WithoutChromeWindowsShowingPagesThereIsNothingToAttachTo) {
  ASSERT_EQ(Reply(R"({"type":"CREATE"})"), R"({"hostWindowId":1,"type":"CREATE_SUCCESS"})");
  EXPECT_EQ(Reply(R"({"type":"CAN_ATTACH"})"), R"({"type":"E_FAILED"})");
  EXPECT_EQ(Reply(R"({"type":"ATTACH","hostWindowId":1,"tabTitle":"News","innerWidth":8,"innerHeight":6})"),
            R"({"hostWindowId":1,"type":"ATTACH_FAILED_METRO"})");

  FakeChrome blank(SharedPrefix("e2e"), {"--window", "News - Google Chrome", "--old"});  // no page shown
  ASSERT_TRUE(blank.Ready());
  EXPECT_EQ(Reply(R"({"type":"CAN_ATTACH"})"), R"({"type":"E_FAILED"})");
  // A window with the title is docked into, page or not.
  EXPECT_EQ(Reply(R"({"type":"ATTACH","hostWindowId":1,"tabTitle":"News","innerWidth":8,"innerHeight":6})"),
            R"({"hostWindowId":1,"type":"ATTACH_SUCCESS"})");
}

// When Chrome closes the window a tab is docked into, the host window goes
// with it; the tab stays and its commands change nothing.
TEST_F(DockingE2eTest, ATabWhoseChromeWindowClosedKeepsAnswering) {
  ASSERT_EQ(Reply(R"({"type":"CREATE"})"), R"({"hostWindowId":1,"type":"CREATE_SUCCESS"})");
  {
    FakeChrome chrome(SharedPrefix("e2e"), {"--window", "Closing - Google Chrome", "--content"});
    ASSERT_TRUE(chrome.Ready());
    EXPECT_EQ(Reply(R"({"type":"ATTACH","hostWindowId":1,"tabTitle":"Closing","innerWidth":8,"innerHeight":6})"),
              R"({"hostWindowId":1,"type":"ATTACH_SUCCESS"})");
    EXPECT_EQ(chrome.Quit(), 0);
  }
  for (const char* silent : {R"({"type":"TABACTIVATED","hostWindowId":1})",
                             R"({"type":"RESIZE","hostWindowId":1,"innerWidth":800,"innerHeight":600})",
                             R"({"type":"TABDEACTIVATED","hostWindowId":1})", R"({"type":"DETACH","hostWindowId":1})",
                             R"({"type":"NAVIGATE","hostWindowId":1,"url":"http://x.test/"})"}) {
    EXPECT_TRUE(Exchange(silent).empty()) << silent;
  }
  EXPECT_EQ(Reply(R"({"type":"ATTACH","hostWindowId":1,"tabTitle":"Closing","innerWidth":8,"innerHeight":6})"),
            R"({"hostWindowId":1,"type":"ATTACH_FAILED"})");
  EXPECT_EQ(Reply(R"({"type":"CREATE"})"), R"({"hostWindowId":2,"type":"CREATE_SUCCESS"})");
}

}  // namespace
