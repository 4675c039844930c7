#include "tabs/dock_placement_win.h"

#include "atl/handle.h"
#include "atl/library.h"
#include "tabs/attach_outcome.h"
#include "tabs/chrome_window_search_win.h"

static_assert(WS_CAPTION == CAPTION_STYLE_BITS, "caption bits");
static_assert(CLR_INVALID == INVALID_PIXEL, "unreadable pixel");

namespace {

PlacementRect FromRect(const RECT& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }
RECT ToRect(const PlacementRect& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }

void MoveTo(HWND window, const WindowPosition& position) {
  ::MoveWindow(window, position.x, position.y, position.width, position.height, TRUE);
}

// A window timer; never a thread timer, which a null window would start and
// nothing could stop.
void StartTimer(HWND window, UINT_PTR id, UINT periodMs) {
  if (window != nullptr) ::SetTimer(window, id, periodMs, nullptr);
}

bool IsMaximized(HWND window) {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  return ::GetWindowPlacement(window, &placement) && placement.showCmd == SW_SHOWMAXIMIZED;
}

}  // namespace

// The library is loaded on the first call and kept for the life of the
// process: loading it at every placement would map the file again each time.
bool IsCompositionEnabled() {
  using DwmIsCompositionEnabledFunction = HRESULT(WINAPI*)(BOOL*);
  static const auto isEnabled =
      FindExport<DwmIsCompositionEnabledFunction>(LoadSystemLibrary(L"dwmapi.dll"), "DwmIsCompositionEnabled");
  if (isEnabled == nullptr) return false;
  BOOL enabled = FALSE;
  return isEnabled(&enabled) == S_OK && enabled;
}

void DockPlacement::UpdatePlacement(HWND window, int32_t width, int32_t height) {
  HWND parent = ::GetParent(window);
  RECT client{};
  ::GetClientRect(parent, &client);
  auto style = static_cast<uint32_t>(::GetWindowLongW(parent, GWL_STYLE));
  int32_t border = FrameBorder(IsMaximized(parent), style, IsCompositionEnabled);
  if (std::optional<PlacementRect> target = TargetRect(FromRect(client), border, width, height)) {
    SetTargetRect(window, ToRect(*target));
  }
  if (window != nullptr) ::SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void DockPlacement::SetTargetRect(HWND window, const RECT& rect) {
  targetRect_ = rect;
  placementTicks_ = 0;
  if (!LocateAnchor(window)) StartTimer(window, PLACEMENT_TIMER, PLACEMENT_PERIOD_MS);
}

bool DockPlacement::LocateAnchor(HWND window) {
  HWND parent = ::GetParent(window);
  if (parent == nullptr) return false;
  std::optional<int32_t> anchorRow;
  {
    CWindowDC dc(parent);
    if (!dc) return false;
    anchorRow = FindAnchorRow([&dc](int32_t x, int32_t y) { return static_cast<uint32_t>(::GetPixel(dc.Get(), x, y)); },
                              FromRect(targetRect_), anchorSource_.AnchorColor());
  }
  if (!anchorRow) return false;
  ::KillTimer(window, PLACEMENT_TIMER);
  MoveTo(window, PositionBelowAnchor(FromRect(targetRect_), *anchorRow));
  StartTimer(window, REPAINT_TIMER, REPAINT_AFTER_ANCHOR_MS);
  return true;
}

void DockPlacement::OnPlacementTick(HWND window) {
  PlacementTickStep step = NextPlacementTick(placementTicks_);
  if (step.placeOnTarget) {
    MoveTo(window, PositionOnTarget(FromRect(targetRect_)));
    StartTimer(window, REPAINT_TIMER, REPAINT_AFTER_FIRST_TICK_MS);
  }
  if (step.stopTimer) ::KillTimer(window, PLACEMENT_TIMER);
  // A successful search stops the timer itself.
  if (step.search) LocateAnchor(window);
}

void DockPlacement::OnTimer(HWND window, UINT_PTR id) {
  if (id == PLACEMENT_TIMER) {
    OnPlacementTick(window);
  } else if (id == REPAINT_TIMER) {
    ::KillTimer(window, REPAINT_TIMER);
    for (HWND each = window; each != nullptr; each = ::GetWindow(each, GW_CHILD)) {
      ::InvalidateRect(each, nullptr, TRUE);
    }
  }
}

HRESULT DockIntoChrome(HWND hostWindow, const std::wstring& title, int32_t width, int32_t height,
                       DockPlacement& placement) {
  if (!::IsWindow(hostWindow)) return E_FAIL;
  ChromeWindowSearch search = SearchChromeWindows(title);
  if (search.found == nullptr) return NotFoundOutcome(search.sawContent);
  if (::SetParent(hostWindow, search.found) == nullptr) return E_FAIL;
  placement.UpdatePlacement(hostWindow, width, height);
  ::ShowWindow(hostWindow, SW_SHOW);
  return S_OK;
}
