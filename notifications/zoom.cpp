#include "notifications/zoom.h"

#include <cwchar>

namespace {

constexpr unsigned KEY_OEM_PLUS = 0xBB;
constexpr unsigned KEY_ADD = 0x6B;
constexpr unsigned KEY_OEM_MINUS = 0xBD;
constexpr unsigned KEY_SUBTRACT = 0x6D;
constexpr unsigned KEY_0 = 0x30;

constexpr long FIRST_VERSION_WITH_OWN_ZOOM = 8;

}  // namespace

std::optional<int> ZoomStepForKey(unsigned virtualKey) {
  switch (virtualKey) {
    case KEY_OEM_PLUS:
    case KEY_ADD:
      return 1;
    case KEY_OEM_MINUS:
    case KEY_SUBTRACT:
      return -1;
    case KEY_0:
      return 0;
    default:
      return std::nullopt;
  }
}

uint32_t ClampedZoom(uint32_t percent) {
  if (percent < MIN_OPTICAL_ZOOM) return MIN_OPTICAL_ZOOM;
  if (percent > MAX_OPTICAL_ZOOM) return MAX_OPTICAL_ZOOM;
  return percent;
}

// Past either end the control would refuse the zoom while the stored value
// went on moving, and the page and the stored value would disagree.
uint32_t SteppedZoom(uint32_t current, int step) {
  const uint32_t from = ClampedZoom(current);
  if (step > 0) return from + ZOOM_STEP <= MAX_OPTICAL_ZOOM ? from + ZOOM_STEP : from;
  if (step < 0) {
    if (from <= SMALLEST_ZOOM) return SMALLEST_ZOOM;
    // Above 25 one step is taken even when it lands below 25, if the control takes it.
    return from - ZOOM_STEP >= MIN_OPTICAL_ZOOM ? from - ZOOM_STEP : from;
  }
  return ZOOM_RESET;
}

bool VersionNeedsHostZoom(const std::wstring& version) {
  return std::wcstol(version.c_str(), nullptr, 10) < FIRST_VERSION_WITH_OWN_ZOOM;
}
