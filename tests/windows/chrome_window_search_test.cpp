// Finding the Chrome window that shows a tab, with Chrome's window classes
// created inside the test process.
#include <gtest/gtest.h>

#include <string>

#include "tabs/attach_outcome.h"
#include "tests/windows/chrome_test_windows.h"

namespace {

// Both windows match, and the older-class window lies above in z-order. The newer-class window is
// still returned because that class is searched first.
TEST(ChromeWindowSearch, NewerClassIsSearchedFirst) {
  TestChromeWindow newer(CHROME_WINDOW_CLASS, L"Docs - Google Chrome");
  TestChromeWindow older(CHROME_WINDOW_CLASS_OLD, L"Docs - Google Chrome");  // created later: on top
  EXPECT_EQ(SearchChromeWindows(L"Docs").found, newer.hwnd);
  // The older class is searched when the newer has no match.
  TestChromeWindow olderOnly(CHROME_WINDOW_CLASS_OLD, L"Mail - Google Chrome");
  // Mail matches only the older-class window.
  EXPECT_EQ(SearchChromeWindows(L"Mail").found, olderOnly.hwnd);
}

// Within one class the topmost matching window wins; raising the lower window with HWND_TOP flips
// the result.
TEST(ChromeWindowSearch, TopOfTheZOrderWins) {
  TestChromeWindow lower(CHROME_WINDOW_CLASS, L"Report (1) - Google Chrome");
  TestChromeWindow upper(CHROME_WINDOW_CLASS, L"Report (2) - Google Chrome");
  EXPECT_EQ(SearchChromeWindows(L"Report").found, upper.hwnd);
  ::SetWindowPos(lower.hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(SearchChromeWindows(L"Report").found, lower.hwnd);
}

// Matching is a case-sensitive substring test on the whole window title. A piece that spans into
// the title's own suffix matches, while a wrong case, a trailing extra space or a doubled space
// does not.
TEST(ChromeWindowSearch, CaseSensitiveSubstring) {
  TestChromeWindow window(CHROME_WINDOW_CLASS, L"Latest News - Google Chrome");
  struct Case {
    const wchar_t* title;
    bool matches;
  };
  const Case cases[] = {{L"News", true},
                        {L"Latest News - Google Chrome", true},
                        {L"s - G", true},
                        {L"news", false},
                        {L"Latest News - Google Chrome ", false},
                        {L"Latest  News", false}};
  for (const Case& c : cases) {
    // A failing row is identified by the length of its text.
    EXPECT_EQ(SearchChromeWindows(c.title).found, c.matches ? window.hwnd : nullptr) << std::wstring(c.title).size();
  }
}

// There is no case folding for non-ASCII text either, so the lowercase variant finds nothing. The
// emoji's surrogate pair matches as two code units.
TEST(ChromeWindowSearch, NonAsciiTitleMatchesUnitForUnit) {
  TestChromeWindow window(CHROME_WINDOW_CLASS, L"\u00dcbersicht \u2013 \U0001F600 - Google Chrome");
  EXPECT_EQ(SearchChromeWindows(L"\u00dcbersicht \u2013 \U0001F600").found, window.hwnd);
  EXPECT_EQ(SearchChromeWindows(L"\u00fcbersicht").found, nullptr);
}

// Every title contains the empty string, but a window with no text is skipped, so the lower window
// that has text is found.
TEST(ChromeWindowSearch, EmptyTitleMatchesTheFirstWindowWithText) {
  TestChromeWindow withText(CHROME_WINDOW_CLASS, L"Start");
  TestChromeWindow withoutText(CHROME_WINDOW_CLASS, L"");  // on top, never a match
  EXPECT_EQ(SearchChromeWindows(L"").found, withText.hwnd);
}

// Only the first 509 characters of a title are read. 509 a's match the 600-a title and 510 do not,
// and text that starts at the 510th character is never found.
TEST(ChromeWindowSearch, WindowTextIsCutAt509Characters) {
  std::wstring text(600, L'a');
  TestChromeWindow window(CHROME_WINDOW_CLASS, text);
  EXPECT_EQ(SearchChromeWindows(std::wstring(509, L'a')).found, window.hwnd);
  EXPECT_EQ(SearchChromeWindows(std::wstring(510, L'a')).found, nullptr);
  EXPECT_EQ(SearchChromeWindows(std::wstring(600, L'a')).found, nullptr);
  // What lies past the cut is never seen.
  TestChromeWindow tail(CHROME_WINDOW_CLASS, std::wstring(509, L'x') + L"Tail");
  EXPECT_EQ(SearchChromeWindows(L"Tail").found, nullptr);
}

// sawContent is set when a window of either class that the search passes over has a direct child
// of the content class; CanAttach follows it in each case here.
TEST(ChromeWindowSearch, ContentChildrenSeenBeforeAMatchOrWithoutOne) {
  {
    // No Chrome windows of either class at all.
    ChromeWindowSearch search = SearchChromeWindows(L"anything");
    EXPECT_EQ(search.found, nullptr);
    EXPECT_FALSE(search.sawContent);
    EXPECT_FALSE(CanAttach());
  }
  {
    TestChromeWindow plain(CHROME_WINDOW_CLASS, L"Plain");
    // A window with no content child does not set the flag.
    EXPECT_FALSE(SearchChromeWindows(L"other").sawContent);
    EXPECT_FALSE(CanAttach());
    TestChromeWindow olderWithContent(CHROME_WINDOW_CLASS_OLD, L"Page", true);
    ChromeWindowSearch search = SearchChromeWindows(L"other");
    EXPECT_EQ(search.found, nullptr);
    EXPECT_TRUE(search.sawContent);  // the older class counts too
    EXPECT_TRUE(CanAttach());
  }
  {
    // The matching window is not examined; a window above it is.
    TestChromeWindow match(CHROME_WINDOW_CLASS, L"Wanted", true);
    ChromeWindowSearch alone = SearchChromeWindows(L"Wanted");
    EXPECT_EQ(alone.found, match.hwnd);
    EXPECT_FALSE(alone.sawContent);
    TestChromeWindow above(CHROME_WINDOW_CLASS, L"Other page", true);
    ChromeWindowSearch search = SearchChromeWindows(L"Wanted");
    EXPECT_EQ(search.found, match.hwnd);
    // The newer window lies above the match and is passed over first, so its content child counts.
    EXPECT_TRUE(search.sawContent);
  }
  {
    // Only direct children show content.
    TestChromeWindow window(CHROME_WINDOW_CLASS, L"Nested");
    // Here the content window is a grandchild, under a STATIC child.
    HWND middle = ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 10, 10, window.hwnd, nullptr, nullptr, nullptr);
    chrome_test::RegisterPlainClass(CHROME_CONTENT_CLASS);
    ::CreateWindowExW(0, CHROME_CONTENT_CLASS, L"", WS_CHILD, 0, 0, 10, 10, middle, nullptr, nullptr, nullptr);
    EXPECT_FALSE(SearchChromeWindows(L"other").sawContent);
  }
}

// The upper window's title holds the text that CanAttach searches for, so its search ends at that
// window as a match. The lower window's content child is never seen, and CanAttach reports false.
TEST(ChromeWindowSearch, TitleInTheProbeTextEndsTheProbe) {
  TestChromeWindow lower(CHROME_WINDOW_CLASS, L"Page", true);
  TestChromeWindow upper(CHROME_WINDOW_CLASS, L"about nomatter_neverfound");
  EXPECT_FALSE(CanAttach());
}

// With no Chrome window of either class the result is ATTACH_E_METRO, and the host stays hidden
// under park.
TEST(DockIntoChrome, NoChromeAtAllIsTheMetroCase) {
  TestDockedWindow host;
  EXPECT_EQ(DockIntoChrome(host.hwnd, L"Tab", 300, 200, host.placement), ATTACH_E_METRO);
  EXPECT_EQ(::GetParent(host.hwnd), host.park);
  EXPECT_FALSE(::IsWindowVisible(host.hwnd));
}

TEST(DockIntoChrome, DocksShowsAndPlacesIntoTheMatch) {
  TestChromeWindow chrome(CHROME_WINDOW_CLASS, L"My Tab - Google Chrome", true);
  chrome.Show();
  TestDockedWindow host;
  // The tab title matches the Chrome window, which has a content child, and 0 means success.
  ASSERT_EQ(DockIntoChrome(host.hwnd, L"My Tab", 300, 200, host.placement), 0);
  EXPECT_EQ(::GetParent(host.hwnd), chrome.hwnd);
  EXPECT_TRUE(::IsWindowVisible(host.hwnd));
  RECT client = chrome.Client();
  // The target is the requested 300 by 200 in the client's bottom-right corner, 5 pixels in from
  // both edges; for a 600 by 400 client it is {295, 195, 595, 395}.
  const RECT target{client.right - 5 - 300, client.bottom - 5 - 200, client.right - 5, client.bottom - 5};
  EXPECT_EQ(host.placement.Target(), target);
  // No anchor: the window goes on the target at the first tick.
  host.Tick(DockPlacement::PLACEMENT_TIMER);
  // Rect maps into the Chrome window's client coordinates, the same space the target uses.
  EXPECT_EQ(host.Rect(), target);
}

TEST(DockIntoChrome, FailedSearchLeavesADockedWindowWhereItWas) {
  TestChromeWindow chrome(CHROME_WINDOW_CLASS, L"First - Google Chrome", true);
  chrome.Show();
  TestDockedWindow host;
  ASSERT_EQ(DockIntoChrome(host.hwnd, L"First", 300, 200, host.placement), 0);
  host.Tick(DockPlacement::PLACEMENT_TIMER);
  const RECT placed = host.Rect();
  const RECT target = host.placement.Target();

  // Second matches no window, so the call asks for a retry, and the new 500 by 400 size is not
  // applied.
  EXPECT_EQ(DockIntoChrome(host.hwnd, L"Second", 500, 400, host.placement), ATTACH_E_RETRY);
  EXPECT_EQ(::GetParent(host.hwnd), chrome.hwnd);
  EXPECT_TRUE(::IsWindowVisible(host.hwnd));
  // The earlier position and target are both kept.
  EXPECT_EQ(host.Rect(), placed);
  EXPECT_EQ(host.placement.Target(), target);
}

TEST(DockIntoChrome, AHostWindowThatIsGoneFailsInsteadOfSucceeding) {
  TestChromeWindow chrome(CHROME_WINDOW_CLASS, L"Gone - Google Chrome", true);
  TestDockedWindow host;
  ::DestroyWindow(host.hwnd);
  // A destroyed handle and a null handle both give E_FAIL.
  EXPECT_EQ(DockIntoChrome(host.hwnd, L"Gone", 300, 200, host.placement), E_FAIL);
  EXPECT_EQ(DockIntoChrome(nullptr, L"Gone", 300, 200, host.placement), E_FAIL);
  // No window of the host class ended up as a child of the Chrome window.
  EXPECT_EQ(::FindWindowExW(chrome.hwnd, nullptr, L"DockTestHost", nullptr), nullptr);
}

}  // namespace
