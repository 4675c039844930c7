// Placement arithmetic and the anchor scan over a random pixel source: sizes
// from the extension never wrap, the scan reads one column upwards from just
// above the target, at most 45 rows, and stops at the first anchor pixel; the
// placement timer's ticks follow their schedule from any count.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "tabs/placement.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

int64_t Clamped(int64_t value) {
  return std::max<int64_t>(std::numeric_limits<int32_t>::min(), std::min<int64_t>(std::numeric_limits<int32_t>::max(), value));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  PlacementRect client;
  client.left = input.ConsumeIntegral<int32_t>();
  client.top = input.ConsumeIntegral<int32_t>();
  client.right = input.ConsumeIntegral<int32_t>();
  client.bottom = input.ConsumeIntegral<int32_t>();
  bool maximized = input.ConsumeBool();
  uint32_t style = input.ConsumeIntegral<uint32_t>();
  bool composition = input.ConsumeBool();
  int32_t width = input.ConsumeBool() ? KEEP_SIZE : input.ConsumeIntegral<int32_t>();
  int32_t height = input.ConsumeBool() ? KEEP_SIZE : input.ConsumeIntegral<int32_t>();
  uint32_t anchor = input.ConsumeBool() ? INVALID_PIXEL : input.ConsumeIntegralInRange<uint32_t>(0, 3);
  int32_t ticks = input.ConsumeIntegral<int32_t>();
  std::vector<uint8_t> pixels = input.ConsumeRemainingBytes<uint8_t>();

  int queries = 0;
  int32_t border = FrameBorder(maximized, style, [&] {
    ++queries;
    return composition;
  });
  FuzzCheck(border == 0 || border == BORDER_WITH_COMPOSITION || border == BORDER_WITHOUT_COMPOSITION, "a known border");
  FuzzCheck(queries <= 1 && (queries == 0 || !maximized), "composition asked at most once, never when maximised");

  std::optional<PlacementRect> target = TargetRect(client, border, width, height);
  FuzzCheck(target.has_value() == (width != KEEP_SIZE && height != KEEP_SIZE), "no target when a size is kept");
  if (!target) return 0;
  FuzzCheck(target->right == Clamped(int64_t{client.right} - border), "right edge");
  FuzzCheck(target->bottom == Clamped(int64_t{client.bottom} - border), "bottom edge");
  FuzzCheck(target->left == Clamped(int64_t{target->right} - width), "left edge");
  FuzzCheck(target->top == Clamped(int64_t{target->bottom} - height), "top edge");

  // Pixels come from the input, one per read, in the order read; past its end
  // they cannot be read.
  std::vector<std::pair<int32_t, int32_t>> reads;
  PixelReader reader = [&](int32_t x, int32_t y) -> uint32_t {
    size_t at = reads.size();
    reads.emplace_back(x, y);
    if (at >= pixels.size()) return INVALID_PIXEL;
    return pixels[at] % 8 == 7 ? INVALID_PIXEL : pixels[at] % 4;
  };
  std::optional<int32_t> row = FindAnchorRow(reader, *target, anchor);
  FuzzCheck(reads.size() <= static_cast<size_t>(ANCHOR_SCAN_ROWS), "at most 45 rows");
  for (size_t i = 0; i < reads.size(); ++i) {
    FuzzCheck(reads[i].first == int64_t{target->left} + 1, "the column right of the left edge");
    FuzzCheck(reads[i].second == int64_t{target->top} - 1 - static_cast<int64_t>(i), "upwards from the row above");
  }
  if (row) {
    FuzzCheck(anchor != INVALID_PIXEL && !reads.empty() && reads.back().second == *row, "the match is the last row read");
    size_t last = reads.size() - 1;
    FuzzCheck(last < pixels.size() && pixels[last] % 8 != 7 && pixels[last] % 4 == anchor, "the match shows the anchor");
    WindowPosition below = PositionBelowAnchor(*target, *row);
    WindowPosition on = PositionOnTarget(*target);
    FuzzCheck(below.y == Clamped(int64_t{*row} + 1) && below.x == on.x && below.width == on.width &&
                  below.height == on.height,
              "below the anchor, the target's size");
  } else if (anchor != INVALID_PIXEL && int64_t{target->left} + 1 <= std::numeric_limits<int32_t>::max()) {
    size_t rows = static_cast<size_t>(std::min<int64_t>(ANCHOR_SCAN_ROWS, int64_t{target->top} - std::numeric_limits<int32_t>::min()));
    FuzzCheck(reads.size() == rows, "every row is read when none matches");
  }
  WindowPosition on = PositionOnTarget(*target);
  FuzzCheck(on.width == Clamped(int64_t{target->right} - target->left) && on.x == target->left, "on the target");

  int32_t before = ticks;
  PlacementTickStep step = NextPlacementTick(ticks);
  FuzzCheck(ticks == (before == std::numeric_limits<int32_t>::max() ? before : before + 1), "a tick counts once");
  FuzzCheck(step.placeOnTarget == (ticks == 1), "placed on the first tick");
  FuzzCheck(step.stopTimer == (ticks >= LAST_PLACEMENT_TICK) && step.search == !step.stopTimer, "stops at the last tick");
  return 0;
}
