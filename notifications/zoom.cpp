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

uint32_t SteppedZoom(uint32_t current, int step) {
  if (step > 0) return current + ZOOM_STEP;
  // Above 25 one step is taken even when it lands below 25.
  if (step < 0) return current > SMALLEST_ZOOM ? current - ZOOM_STEP : SMALLEST_ZOOM;
  return ZOOM_RESET;
}

bool VersionNeedsHostZoom(const std::wstring& version) {
  return std::wcstol(version.c_str(), nullptr, 10) < FIRST_VERSION_WITH_OWN_ZOOM;
}
