// Placing a docked window over its parent's page area: borders, the anchor
// search on real pixels, and the timers, driven by sending WM_TIMER ourselves.
#include <gtest/gtest.h>

#include "tests/windows/browser_test_support.h"
#include "tests/windows/chrome_test_windows.h"

namespace {

// Expected rectangle in the parent's client area: the bottom-right corner, inset by the border.
// For example, a client of {0,0,800,600} with border 5 and size 300x200 gives {495,395,795,595}.
RECT TargetIn(const RECT& client, int32_t border, int32_t width, int32_t height) {
  return {client.right - border - width, client.bottom - border - height, client.right - border,
          client.bottom - border};
}

// A shown Chrome window with the host window docked into it.
struct Docked {
  // The Chrome window is shown first. Then the host is reparented into it and shown without taking
  // activation.
  explicit Docked(DWORD style = WS_OVERLAPPEDWINDOW) : chrome(CHROME_WINDOW_CLASS, L"Placement", false, style) {
    chrome.Show();
    ::SetParent(host.hwnd, chrome.hwnd);
    ::ShowWindow(host.hwnd, SW_SHOWNOACTIVATE);
  }
  TestChromeWindow chrome;
  TestDockedWindow host;
};

TEST(DockPlacement, BorderFollowsTheParentsFrame) {
  EXPECT_FALSE(IsCompositionEnabled());  // Wine: composition reported off
  struct Case {
    DWORD style;
    int show;
    int32_t border;
  };
  // A normal framed window gets a 5-pixel border. A maximized one, or a popup with a thick frame,
  // gets none. A popup with only a thin border gets 5 again.
  const Case cases[] = {
      {WS_OVERLAPPEDWINDOW, SW_SHOWNOACTIVATE, 5},
      {WS_OVERLAPPEDWINDOW, SW_MAXIMIZE, 0},
      {WS_POPUP | WS_THICKFRAME, SW_SHOWNOACTIVATE, 0},
      {WS_POPUP | WS_BORDER, SW_SHOWNOACTIVATE, 5},
  };
  for (const Case& c : cases) {
    TestChromeWindow chrome(CHROME_WINDOW_CLASS, L"Frame", false, c.style);
    chrome.Show(c.show);
    // Checks that the maximize really happened, so the zero-border case cannot pass on an ordinary
    // window.
    if (c.show == SW_MAXIMIZE) {
      ASSERT_TRUE(::IsZoomed(chrome.hwnd));
    }
    TestDockedWindow host;
    ::SetParent(host.hwnd, chrome.hwnd);
    host.placement.UpdatePlacement(host.hwnd, 300, 200);
    EXPECT_EQ(host.placement.Target(), TargetIn(chrome.Client(), c.border, 300, 200))
        << std::hex << c.style << " show " << c.show;
  }
}

TEST(DockPlacement, AnchorRowsAboveTheTopPlaceTheWindowBelowThem) {
  struct Case {
    int32_t rowsAbove;
    bool found;
  };
  // The search finds a row up to 45 rows above the target's top. With 10 rows, the row is at 190,
  // so the window goes to top 191 and keeps the target's height of 180, giving {100,191,400,371}.
  const Case cases[] = {{1, true}, {10, true}, {45, true}, {46, false}};
  for (const Case& c : cases) {
    Docked docked;
    const RECT target{100, 200, 400, 380};
    docked.chrome.PaintAnchorRow(target.top - c.rowsAbove);
    docked.host.placement.SetTargetRect(docked.host.hwnd, target);
    if (c.found) {
      const int32_t top = target.top - c.rowsAbove + 1;
      EXPECT_EQ(docked.host.Rect(), (RECT{100, top, 400, top + 180})) << c.rowsAbove;
      // A found anchor ends the placement ticks and starts the repaint timer straight away.
      EXPECT_FALSE(docked.host.TimerRunning(DockPlacement::PLACEMENT_TIMER)) << c.rowsAbove;
      EXPECT_TRUE(docked.host.TimerRunning(DockPlacement::REPAINT_TIMER)) << c.rowsAbove;
    } else {
      EXPECT_EQ(docked.host.Rect(), (RECT{0, 0, 0, 0}));  // not moved before the first tick
      EXPECT_TRUE(docked.host.TimerRunning(DockPlacement::PLACEMENT_TIMER));
      EXPECT_FALSE(docked.host.TimerRunning(DockPlacement::REPAINT_TIMER));
    }
    // Moving the window to the anchor leaves the stored target as the caller gave it.
    EXPECT_EQ(docked.host.placement.Target(), target) << "the target keeps its place";
  }
}

TEST(DockPlacement, OtherColoursDoNotAnchor) {
  Docked docked;
  docked.chrome.PaintAnchorRow(150, RGB(107, 144, 226));
  // The target's top is 160, so a row at 150 lies within reach, but its colour does not match.
  docked.host.placement.SetTargetRect(docked.host.hwnd, RECT{100, 160, 400, 380});
  EXPECT_EQ(docked.host.Rect(), (RECT{0, 0, 0, 0}));
  EXPECT_FALSE(docked.host.placement.LocateAnchor(docked.host.hwnd));
  docked.chrome.PaintAnchorRow(150);
  EXPECT_TRUE(docked.host.placement.LocateAnchor(docked.host.hwnd));
  // Row 150 plus one is 151. The height of 220 (380 - 160) brings the bottom to 371.
  EXPECT_EQ(docked.host.Rect(), (RECT{100, 151, 400, 371}));
}

TEST(DockPlacement, AWindowThatIsGoneNeitherMovesNorStartsTimers) {
  // A DockPlacement with no window at all, with the anchor colour supplied by an inline source.
  struct : IAnchorColorSource {
    uint32_t AnchorColor() const override { return TEST_ANCHOR; }
  } anchor;
  DockPlacement placement(anchor);
  placement.UpdatePlacement(nullptr, 300, 200);
  EXPECT_FALSE(placement.LocateAnchor(nullptr));
  placement.OnTimer(nullptr, DockPlacement::PLACEMENT_TIMER);
  placement.OnTimer(nullptr, DockPlacement::REPAINT_TIMER);
  // Only the placement tick is counted. The repaint tick and the null window calls add nothing.
  EXPECT_EQ(placement.PlacementTicks(), 1);
}

TEST(DockPlacement, TicksPlaceOnTheTargetThenSearchUntilTheFifteenth) {
  Docked docked;
  TestDockedWindow& host = docked.host;
  const RECT target{100, 200, 400, 380};
  host.placement.SetTargetRect(host.hwnd, target);
  ASSERT_TRUE(host.TimerRunning(DockPlacement::PLACEMENT_TIMER));

  // The first tick moves the window onto the bare target and arms the repaint timer.
  host.Tick(DockPlacement::PLACEMENT_TIMER);
  EXPECT_EQ(host.placement.PlacementTicks(), 1);
  EXPECT_EQ(host.Rect(), target);
  EXPECT_TRUE(host.TimerRunning(DockPlacement::REPAINT_TIMER));
  // Ticks 2 to 14 keep the placement timer running while no anchor is found.
  for (int32_t tick = 2; tick <= 14; ++tick) {
    host.Tick(DockPlacement::PLACEMENT_TIMER);
    EXPECT_EQ(host.placement.PlacementTicks(), tick);
    EXPECT_TRUE(host.TimerRunning(DockPlacement::PLACEMENT_TIMER)) << tick;
  }
  // The anchor shows up too late: the fifteenth tick stops without searching.
  docked.chrome.PaintAnchorRow(target.top - 10);
  host.Tick(DockPlacement::PLACEMENT_TIMER);
  EXPECT_EQ(host.placement.PlacementTicks(), 15);
  EXPECT_FALSE(host.TimerRunning(DockPlacement::PLACEMENT_TIMER));
  EXPECT_EQ(host.Rect(), target);
}

TEST(DockPlacement, AnchorFoundAtALaterTickStopsThePlacement) {
  Docked docked;
  TestDockedWindow& host = docked.host;
  const RECT target{100, 200, 400, 380};
  host.placement.SetTargetRect(host.hwnd, target);
  // Four ticks without an anchor. The row at 180 then appears before the fifth tick, which moves
  // the window to 181 and keeps the height of 180, giving a bottom of 361.
  for (int tick = 1; tick <= 4; ++tick) host.Tick(DockPlacement::PLACEMENT_TIMER);
  docked.chrome.PaintAnchorRow(target.top - 20);
  host.Tick(DockPlacement::PLACEMENT_TIMER);
  EXPECT_EQ(host.Rect(), (RECT{100, 181, 400, 361}));
  EXPECT_FALSE(host.TimerRunning(DockPlacement::PLACEMENT_TIMER));
  EXPECT_TRUE(host.TimerRunning(DockPlacement::REPAINT_TIMER));

  // A new target starts the count again.
  host.placement.SetTargetRect(host.hwnd, RECT{50, 300, 400, 380});
  // Setting a new target resets the tick count and restarts the placement timer.
  EXPECT_EQ(host.placement.PlacementTicks(), 0);
  EXPECT_TRUE(host.TimerRunning(DockPlacement::PLACEMENT_TIMER));
}

// The repaint follows a found anchor after 200 ms, but the first tick's only
// after 2 s: of two windows placed one after the other, the anchored one is
// repainted first and the other still waits well after that.
TEST(DockPlacement, RepaintComesSoonAfterAnAnchorAndLateAfterTheFirstTick) {
  const RECT target{100, 200, 400, 380};
  Docked plain;
  ::SetWindowPos(plain.chrome.hwnd, nullptr, 700, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  Docked anchored;
  anchored.chrome.PaintAnchorRow(target.top - 1);

  plain.host.placement.SetTargetRect(plain.host.hwnd, target);
  ::KillTimer(plain.host.hwnd, DockPlacement::PLACEMENT_TIMER);
  plain.host.Tick(DockPlacement::PLACEMENT_TIMER);
  ::KillTimer(plain.host.hwnd, DockPlacement::PLACEMENT_TIMER);
  anchored.host.placement.SetTargetRect(anchored.host.hwnd, target);
  ASSERT_EQ(plain.host.Rect(), target);
  ASSERT_EQ(anchored.host.Rect(), target);

  EXPECT_TRUE(PumpUntil([&] { return anchored.host.repaintTicks == 1; }));
  // Pumps another 400 ms, far short of plain's 2-second repaint.
  PumpUntil([] { return false; }, 400);
  EXPECT_EQ(plain.host.repaintTicks, 0);
  EXPECT_EQ(anchored.host.repaintTicks, 1);
}

TEST(DockPlacement, TheSystemTimerReallyTicks) {
  Docked docked;
  const RECT target{100, 200, 400, 380};
  docked.host.placement.SetTargetRect(docked.host.hwnd, target);
  // Here no tick is sent by hand, so the count can only rise through the system timer's WM_TIMER.
  EXPECT_TRUE(PumpUntil([&] { return docked.host.placement.PlacementTicks() >= 1; }));
  EXPECT_EQ(docked.host.Rect(), target);
}

TEST(DockPlacement, EveryUpdateRaisesTheWindowMinusOneOnlyThat) {
  Docked docked;
  TestDockedWindow& host = docked.host;
  host.placement.UpdatePlacement(host.hwnd, 300, 200);
  host.Tick(DockPlacement::PLACEMENT_TIMER);
  const RECT target = host.placement.Target();
  ::KillTimer(host.hwnd, DockPlacement::PLACEMENT_TIMER);
  HWND sibling = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, docked.chrome.hwnd,
                                   nullptr, nullptr, nullptr);
  ::SetWindowPos(sibling, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  // The sibling is now first in the parent's child z-order, so the next update has something to
  // raise the host above.
  ASSERT_EQ(::GetWindow(docked.chrome.hwnd, GW_CHILD), sibling);
  // A new size raises the window too.
  host.placement.UpdatePlacement(host.hwnd, 300, 200);
  EXPECT_EQ(::GetWindow(docked.chrome.hwnd, GW_CHILD), host.hwnd);
  ::KillTimer(host.hwnd, DockPlacement::PLACEMENT_TIMER);

  // A size of -1 in either dimension leaves the target and the window in place and starts no
  // timer, yet the host is still raised.
  for (auto size : {std::pair<int32_t, int32_t>{-1, 600}, {800, -1}, {-1, -1}}) {
    ::SetWindowPos(sibling, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    host.placement.UpdatePlacement(host.hwnd, size.first, size.second);
    EXPECT_EQ(::GetWindow(docked.chrome.hwnd, GW_CHILD), host.hwnd);
    EXPECT_EQ(host.placement.Target(), target);
    EXPECT_EQ(host.Rect(), target);
    EXPECT_FALSE(host.TimerRunning(DockPlacement::PLACEMENT_TIMER));
  }
}

TEST(DockPlacement, RepaintInvalidatesTheFirstChildChainOnce) {
  Docked docked;
  TestDockedWindow& host = docked.host;
  ::MoveWindow(host.hwnd, 10, 10, 200, 200, FALSE);
  HWND child = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, host.hwnd, nullptr,
                                 nullptr, nullptr);
  HWND grandchild = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, child, nullptr,
                                      nullptr, nullptr);
  HWND sibling = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 300, 0, 50, 50, docked.chrome.hwnd,
                                   nullptr, nullptr, nullptr);
  ::RedrawWindow(docked.chrome.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  // Every window starts with no pending update region, so any region found after the tick comes
  // from the repaint.
  for (HWND window : {host.hwnd, child, grandchild, sibling}) ASSERT_FALSE(::GetUpdateRect(window, nullptr, FALSE));

  ::SetTimer(host.hwnd, DockPlacement::REPAINT_TIMER, 10000, nullptr);
  host.Tick(DockPlacement::REPAINT_TIMER);
  // The host and its chain of first children are invalidated, but a sibling under the same parent
  // is not.
  for (HWND window : {host.hwnd, child, grandchild}) EXPECT_TRUE(::GetUpdateRect(window, nullptr, FALSE));
  EXPECT_FALSE(::GetUpdateRect(sibling, nullptr, FALSE));
  EXPECT_FALSE(host.TimerRunning(DockPlacement::REPAINT_TIMER));
}

TEST(DockPlacement, OtherTimerIdsAreIgnored) {
  Docked docked;
  TestDockedWindow& host = docked.host;
  host.placement.SetTargetRect(host.hwnd, RECT{100, 200, 400, 380});
  // An id that is neither placement nor repaint changes neither the count, the window nor the
  // running timer.
  host.Tick(4242);
  EXPECT_EQ(host.placement.PlacementTicks(), 0);
  EXPECT_EQ(host.Rect(), (RECT{0, 0, 0, 0}));
  EXPECT_TRUE(host.TimerRunning(DockPlacement::PLACEMENT_TIMER));
}

}  // namespace
