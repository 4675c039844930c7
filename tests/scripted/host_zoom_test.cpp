// The host's own page zoom for old controls, through the real handler.
#include "notifications/zoom_settings_win.h"
#include "tests/scripted/handler_fixture.h"

#include <shlwapi.h>

#include "atl/reg_key.h"

namespace {

// The ZoomFactor value under this key is deleted before and after each test, so every test starts
// without a stored zoom.
const wchar_t SETTINGS_KEY[] = L"SOFTWARE\\Vantolo";

class HostZoomTest : public HandlerTest {
 protected:
  void SetUp() override {
    HandlerTest::SetUp();
    // Forces the host's own zoom handling on, whatever control is installed; TearDown clears the
    // override.
    OverrideNeedsHostZoomForTesting(true);
    ::SHDeleteValueW(HKEY_CURRENT_USER, SETTINGS_KEY, L"ZoomFactor");
  }
  void TearDown() override {
    // SetKeyboardState changes the thread's key state, which would otherwise carry Ctrl into later
    // tests.
    SetControlKey(false);
    ::SHDeleteValueW(HKEY_CURRENT_USER, SETTINGS_KEY, L"ZoomFactor");
    OverrideNeedsHostZoomForTesting(std::nullopt);
    HandlerTest::TearDown();
  }
  static void SetControlKey(bool down) {
    BYTE keys[256];
    ::GetKeyboardState(keys);
    // The high bit marks a key as down when key states are read.
    keys[VK_CONTROL] = keys[VK_LCONTROL] = down ? 0x80 : 0;
    ::SetKeyboardState(keys);
  }
  void NavigateAndWait(int32_t tab, const std::string& url) {
    Send(R"({"type":"NAVIGATE","hostWindowId":)" + std::to_string(tab) + R"(,"url":")" + url + "\"}");
    SentUntil("NAVIGATE_COMPLETE");
  }
  // A key for the control's window, retrieved as the message loop would.
  MSG PressKey(int32_t tab, WPARAM key) {
    HWND inside = Window(tab)->shellEmbedding.m_hWnd;
    ::PostMessageW(inside, WM_KEYDOWN, key, 0);
    MSG message = {};
    ::PeekMessageW(&message, inside, 0, 0, PM_REMOVE);
    return message;
  }
};

TEST_F(HostZoomTest, TheStoredZoomIsAppliedAtTheFirstTopLevelCompletionOnly) {
  StoreZoomFactor(150);
  int32_t first = CreateTab();
  Raise(first, 252, L"http://frame.test/", /*fromFrame=*/true);
  // A completion from a frame applies no zoom.
  EXPECT_EQ(State(first).opticalZoom, 0);
  NavigateAndWait(first, "http://one.test/");
  EXPECT_EQ(State(first).opticalZoom, 150);

  StoreZoomFactor(200);
  NavigateAndWait(first, "http://two.test/");
  // The zoom is applied only once per tab, so the newly stored 200 reaches only a new tab.
  EXPECT_EQ(State(first).opticalZoom, 150);

  int32_t second = CreateTab();
  NavigateAndWait(second, "http://three.test/");
  EXPECT_EQ(State(second).opticalZoom, 200);
}

TEST_F(HostZoomTest, ControlWithPlusMinusAndZeroStepTheZoomAndTheKeyGoesOn) {
  int32_t id = CreateTab();
  struct Step {
    WPARAM key;
    uint32_t stored;
  };
  // Starting from 100 in steps of 25: 125, 150, 125, 100; '0' resets to 100, plus gives 125, and
  // VK_NUMPAD0 leaves 125 because only '0' resets.
  const Step steps[] = {
      {VK_OEM_PLUS, 125}, {VK_ADD, 150}, {VK_OEM_MINUS, 125}, {VK_SUBTRACT, 100},
      {'0', 100},         {VK_ADD, 125}, {VK_NUMPAD0, 125},   {'0', 100},
  };
  SetControlKey(true);
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << "key " << step.key);
    MSG message = PressKey(id, step.key);
    EXPECT_EQ(message.message, static_cast<UINT>(WM_KEYDOWN));  // never swallowed
    EXPECT_EQ(ReadZoomFactor(), step.stored);
  }
  EXPECT_EQ(State(id).opticalZoom, 100);
  EXPECT_EQ(State(id).offeredKeys, static_cast<long>(std::size(steps)));

  // From 30 one step out would leave the control's range: nothing changes.
  StoreZoomFactor(30);
  PressKey(id, VK_OEM_MINUS);
  EXPECT_EQ(ReadZoomFactor(), 30u);
  EXPECT_EQ(State(id).opticalZoom, 30);
}

// A stored value beyond the control's range (by hand, or an older host) is
// read as the nearest end: the page shows it, and the first Ctrl+minus is
// one step down from there.
TEST_F(HostZoomTest, AStoredZoomOutsideTheRangeIsReadAsTheNearestEnd) {
  CRegKey settings;
  ASSERT_EQ(settings.Create(HKEY_CURRENT_USER, SETTINGS_KEY), ERROR_SUCCESS);
  // A value far above the range, which is read as 1000.
  settings.SetDword(L"ZoomFactor", 4294967290u);
  int32_t id = CreateTab();
  NavigateAndWait(id, "http://page.test/");
  EXPECT_EQ(State(id).opticalZoom, 1000);
  SetControlKey(true);
  PressKey(id, VK_OEM_PLUS);
  EXPECT_EQ(ReadZoomFactor(), 1000u);
  PressKey(id, VK_OEM_MINUS);
  // One step down from the upper end: 1000 - 25 = 975.
  EXPECT_EQ(settings.QueryDword(L"ZoomFactor"), 975u);
  EXPECT_EQ(State(id).opticalZoom, 975);

  settings.SetDword(L"ZoomFactor", 3);
  // Below the range, read as the lower end.
  EXPECT_EQ(ReadZoomFactor(), 10u);
}

TEST_F(HostZoomTest, KeysWithoutControlOrForANewerControlChangeNothing) {
  int32_t id = CreateTab();
  StoreZoomFactor(150);
  SetControlKey(false);
  PressKey(id, VK_OEM_PLUS);
  EXPECT_EQ(ReadZoomFactor(), 150u);

  SetControlKey(true);
  // With the override off, neither key handling nor the zoom at completion takes place.
  OverrideNeedsHostZoomForTesting(false);
  PressKey(id, VK_OEM_PLUS);
  EXPECT_EQ(ReadZoomFactor(), 150u);
  NavigateAndWait(id, "http://page.test/");
  EXPECT_EQ(State(id).opticalZoom, 0);
}

}  // namespace
