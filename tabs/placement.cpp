#include "tabs/placement.h"

#include <limits>

namespace {

int32_t Clamp32(int64_t value) {
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

}  // namespace

std::optional<PlacementRect> TargetRect(const PlacementRect& client, int32_t border, int32_t width, int32_t height) {
  if (width == KEEP_SIZE || height == KEEP_SIZE) return std::nullopt;
  PlacementRect target;
  target.right = Clamp32(int64_t{client.right} - border);
  target.bottom = Clamp32(int64_t{client.bottom} - border);
  target.left = Clamp32(int64_t{target.right} - width);
  target.top = Clamp32(int64_t{target.bottom} - height);
  return target;
}

std::optional<int32_t> FindAnchorRow(const PixelReader& pixelAt, const PlacementRect& target, uint32_t anchorColor) {
  int64_t x = int64_t{target.left} + 1;
  if (x > std::numeric_limits<int32_t>::max()) return std::nullopt;
  for (int64_t y = int64_t{target.top} - 1; y >= int64_t{target.top} - ANCHOR_SCAN_ROWS; --y) {
    if (y < std::numeric_limits<int32_t>::min()) break;
    uint32_t pixel = pixelAt(static_cast<int32_t>(x), static_cast<int32_t>(y));
    if (pixel != INVALID_PIXEL && pixel == anchorColor) return static_cast<int32_t>(y);
  }
  return std::nullopt;
}

WindowPosition PositionOnTarget(const PlacementRect& target) {
  return {target.left, target.top, Clamp32(int64_t{target.right} - target.left),
          Clamp32(int64_t{target.bottom} - target.top)};
}

WindowPosition PositionBelowAnchor(const PlacementRect& target, int32_t anchorRow) {
  WindowPosition position = PositionOnTarget(target);
  position.y = Clamp32(int64_t{anchorRow} + 1);
  return position;
}

PlacementTickStep NextPlacementTick(int32_t& ticks) {
  if (ticks < std::numeric_limits<int32_t>::max()) ++ticks;
  PlacementTickStep step;
  step.placeOnTarget = ticks == 1;
  step.stopTimer = ticks >= LAST_PLACEMENT_TICK;
  step.search = !step.stopTimer;
  return step;
}
