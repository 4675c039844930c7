#pragma once
#include <cstdint>
#include <functional>
#include <optional>

// Placement of a docked window over the page area of its parent: the target
// rectangle in the parent's client area, the anchor-colour search above it, and
// the ticks of the placement timer. Coordinates are the parent's client pixels.

struct PlacementRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

inline bool operator==(const PlacementRect& a, const PlacementRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Position and size as MoveWindow takes them.
struct WindowPosition {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

inline bool operator==(const WindowPosition& a, const WindowPosition& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

constexpr uint32_t CAPTION_STYLE_BITS = 0x00C00000;  // WS_BORDER | WS_DLGFRAME
constexpr int32_t BORDER_WITH_COMPOSITION = 3;
constexpr int32_t BORDER_WITHOUT_COMPOSITION = 5;
constexpr int32_t KEEP_SIZE = -1;  // a width or height of -1 keeps the current target
constexpr int32_t ANCHOR_SCAN_ROWS = 45;
constexpr int32_t LAST_PLACEMENT_TICK = 15;
constexpr uint32_t PLACEMENT_PERIOD_MS = 200;
constexpr uint32_t REPAINT_AFTER_ANCHOR_MS = 200;
constexpr uint32_t REPAINT_AFTER_FIRST_TICK_MS = 2000;
constexpr uint32_t INVALID_PIXEL = 0xFFFFFFFF;  // what a pixel read outside the visible area returns

// A maximised or captionless parent has no frame inside its client area to keep
// clear of; otherwise the frame is thinner with desktop composition. The
// composition query is only made when it matters.
template <typename CompositionQuery>
int32_t FrameBorder(bool maximized, uint32_t style, CompositionQuery compositionEnabled) {
  if (maximized || (style & CAPTION_STYLE_BITS) == 0) return 0;
  return compositionEnabled() ? BORDER_WITH_COMPOSITION : BORDER_WITHOUT_COMPOSITION;
}

// The rectangle of width x height in the bottom-right corner of the client
// area, inside the border; none when either size is KEEP_SIZE. Values out of
// the 32-bit range (sizes come from the extension) are clamped, never wrapped.
std::optional<PlacementRect> TargetRect(const PlacementRect& client, int32_t border, int32_t width, int32_t height);

// Reads one pixel of the parent as a colour reference.
using PixelReader = std::function<uint32_t(int32_t x, int32_t y)>;

// Scans the column just right of the target's left edge upwards from the row
// above its top, at most ANCHOR_SCAN_ROWS rows; the first row showing the anchor
// colour, if any. A pixel that cannot be read never matches.
std::optional<int32_t> FindAnchorRow(const PixelReader& pixelAt, const PlacementRect& target, uint32_t anchorColor);

// Where the window goes: on the target, or with its top just below the anchor
// row and the target's height.
WindowPosition PositionOnTarget(const PlacementRect& target);
WindowPosition PositionBelowAnchor(const PlacementRect& target, int32_t anchorRow);

// What one tick of the placement timer does.
struct PlacementTickStep {
  bool placeOnTarget = false;  // first tick: put the window on the target, schedule the late repaint
  bool search = false;         // look for the anchor again
  bool stopTimer = false;      // the placement gives up
};

// Counts the tick in ticks and says what to do.
PlacementTickStep NextPlacementTick(int32_t& ticks);
