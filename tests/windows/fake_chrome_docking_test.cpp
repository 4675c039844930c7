// Docking into windows of another process, as into Chrome: the fake Chrome
// program owns the windows, this process the docked one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tabs/attach_outcome.h"
#include "tests/windows/chrome_test_windows.h"
#include "tests/windows/fake_chrome_process.h"

namespace {

// The number after "key=" in a report line; -99999 when missing.
long long Field(const std::string& line, const std::string& key) {
  size_t at = line.find(" " + key + "=");
  if (at == std::string::npos) return -99999;
  return std::strtoll(line.c_str() + at + key.size() + 2, nullptr, 0);
}

TEST(FakeChromeDocking, DocksPlacesAndReportsAcrossProcesses) {
  FakeChromeProcess chrome(L"--window \"Remote Tab - Google Chrome\" --content --client 1000x700");
  ASSERT_TRUE(chrome.Ready());
  ASSERT_EQ(chrome.Windows().size(), 1u);
  EXPECT_TRUE(chrome.Report().empty());
  EXPECT_TRUE(CanAttach());

  TestDockedWindow host;
  ASSERT_EQ(DockIntoChrome(host.hwnd, L"Remote Tab", 800, 600, host.placement), 0);
  EXPECT_EQ(::GetParent(host.hwnd), chrome.Windows()[0]);
  const RECT target{1000 - 5 - 800, 700 - 5 - 600, 1000 - 5, 700 - 5};
  EXPECT_EQ(host.placement.Target(), target);
  host.Tick(DockPlacement::PLACEMENT_TIMER);

  auto docked = chrome.Report();
  ASSERT_EQ(docked.size(), 1u);
  EXPECT_EQ(Field(docked[0], "hwnd"), reinterpret_cast<long long>(host.hwnd));
  EXPECT_EQ(Field(docked[0], "parent"), reinterpret_cast<long long>(chrome.Windows()[0]));
  EXPECT_EQ(Field(docked[0], "x"), 195);
  EXPECT_EQ(Field(docked[0], "y"), 95);
  EXPECT_EQ(Field(docked[0], "width"), 800);
  EXPECT_EQ(Field(docked[0], "height"), 600);
  EXPECT_EQ(Field(docked[0], "visible"), 1);

  ::ShowWindow(host.hwnd, SW_HIDE);
  docked = chrome.Report();
  ASSERT_EQ(docked.size(), 1u);
  EXPECT_EQ(Field(docked[0], "visible"), 0);
}

TEST(FakeChromeDocking, AnchorInTheOtherProcessWindowAlignsTheTop) {
  // Maximised: no border; the page area starts 10 rows below the anchor.
  FakeChromeProcess chrome(L"--window \"Anchored - Google Chrome\" --maximized --anchor 90");
  ASSERT_TRUE(chrome.Ready());
  ASSERT_EQ(chrome.Windows().size(), 1u);
  RECT client{};
  ::GetClientRect(chrome.Windows()[0], &client);
  TestDockedWindow host;
  const int32_t height = client.bottom - 100;
  ASSERT_EQ(DockIntoChrome(host.hwnd, L"Anchored", 600, height, host.placement), 0);
  EXPECT_EQ(host.placement.Target(), (RECT{client.right - 600, 100, client.right, client.bottom}));
  // Found at once: no placement timer, the window already below the anchor.
  EXPECT_FALSE(host.TimerRunning(DockPlacement::PLACEMENT_TIMER));
  auto docked = chrome.Report();
  ASSERT_EQ(docked.size(), 1u);
  EXPECT_EQ(Field(docked[0], "x"), client.right - 600);
  EXPECT_EQ(Field(docked[0], "y"), 91);
  EXPECT_EQ(Field(docked[0], "height"), height);

  // Moved by the other process: found again by a later placement. The other
  // process's pixels reach the screen when its loop goes idle, after it has
  // answered, so a few placements may still see the old row.
  ASSERT_EQ(chrome.Command("anchor 0 80").back(), "ok");
  long long top = -1;
  for (int attempt = 0; attempt < 40 && top != 81; ++attempt) {
    if (attempt > 0) ::Sleep(50);
    host.placement.UpdatePlacement(host.hwnd, 600, height);
    docked = chrome.Report();
    ASSERT_EQ(docked.size(), 1u);
    top = Field(docked[0], "y");
  }
  EXPECT_EQ(top, 81);
}

TEST(FakeChromeDocking, OutcomesWithoutAMatch) {
  TestDockedWindow host;
  {
    FakeChromeProcess chrome(L"--window \"Blank\" --old");
    ASSERT_TRUE(chrome.Ready());
    EXPECT_EQ(DockIntoChrome(host.hwnd, L"Tab", 300, 200, host.placement), ATTACH_E_METRO);
    EXPECT_FALSE(CanAttach());
  }
  {
    FakeChromeProcess chrome(L"--window \"Other page - Google Chrome\" --old --content --hidden");
    ASSERT_TRUE(chrome.Ready());
    EXPECT_EQ(DockIntoChrome(host.hwnd, L"Tab", 300, 200, host.placement), ATTACH_E_RETRY);
    EXPECT_TRUE(CanAttach());
    // The title arrives later: the retry docks.
    ASSERT_EQ(chrome.Command("title 0 Tab - Google Chrome").back(), "ok");
    EXPECT_EQ(DockIntoChrome(host.hwnd, L"Tab", 300, 200, host.placement), 0);
    EXPECT_EQ(chrome.Report().size(), 1u);
    ::SetParent(host.hwnd, host.park);
  }
  EXPECT_EQ(::GetParent(host.hwnd), host.park);
}

TEST(FakeChromeDocking, ClosingChromeDestroysTheDockedWindow) {
  FakeChromeProcess chrome(L"--window \"Closing - Google Chrome\" --content");
  ASSERT_TRUE(chrome.Ready());
  TestDockedWindow host;
  ASSERT_EQ(DockIntoChrome(host.hwnd, L"Closing", 300, 200, host.placement), 0);
  chrome.Quit();
  // The parent goes with Chrome's process; its children on our thread go
  // when the system gets to them, which under Wine can take a moment after
  // the process has ended.
  for (int waited = 0; ::IsWindow(host.hwnd) && waited < 5000; waited += 10) {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&message);
    ::Sleep(10);
  }
  EXPECT_FALSE(::IsWindow(host.hwnd));
}

TEST(FakeChrome, BadCommandsAreAnsweredAndChangeNothing) {
  FakeChromeProcess chrome(L"--window \"Commands\"");
  ASSERT_TRUE(chrome.Ready());
  EXPECT_EQ(chrome.Command("anchor 5 10").back().rfind("error", 0), 0u);
  EXPECT_EQ(chrome.Command("anchor -1 10").back().rfind("error", 0), 0u);
  EXPECT_EQ(chrome.Command("title").back().rfind("error", 0), 0u);
  EXPECT_EQ(chrome.Command("dance").back().rfind("error", 0), 0u);
  EXPECT_EQ(chrome.Command("report").back(), "end");
  wchar_t text[64] = {};
  ::GetWindowTextW(chrome.Windows()[0], text, 64);
  EXPECT_STREQ(text, L"Commands");
}

}  // namespace
