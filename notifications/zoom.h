#pragma once
#include <cstdint>
#include <optional>
#include <string>

// Page zoom kept by the host for controls older than version 8, in percent.
inline constexpr uint32_t ZOOM_STEP = 25;
inline constexpr uint32_t ZOOM_RESET = 100;
inline constexpr uint32_t SMALLEST_ZOOM = 25;
// The range the control takes for its optical zoom.
inline constexpr uint32_t MIN_OPTICAL_ZOOM = 10;
inline constexpr uint32_t MAX_OPTICAL_ZOOM = 1000;

// The zoom step a key pressed with Ctrl asks for: +1 for either plus, -1 for
// either minus, 0 for the main keyboard's 0; nothing for other keys.
std::optional<int> ZoomStepForKey(unsigned virtualKey);

// `percent` brought into the control's range: a stored value may come from
// an older host or be written by hand.
uint32_t ClampedZoom(uint32_t percent);

// The zoom after one step from `current` (first brought into the range): 25
// when zooming out from 25 or less, 100 for a reset; a step that would leave
// the range changes nothing.
uint32_t SteppedZoom(uint32_t current, int step);

// Whether a control of this version text needs the host's zoom: its leading
// decimal integer (read as wcstol does, no digits giving 0) is below 8.
bool VersionNeedsHostZoom(const std::wstring& version);
