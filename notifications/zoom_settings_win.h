#pragma once
#include <cstdint>
#include <optional>

// Whether this process provides page zoom itself: the installed control is
// older than version 8. Decided on the first call and kept.
bool NeedsHostZoom();
// Tests decide the answer instead of the installed control; nullopt decides
// anew on the next call.
void OverrideNeedsHostZoomForTesting(std::optional<bool> value);

// The user's stored zoom in percent, 100 when none is stored, brought into
// the control's range.
uint32_t ReadZoomFactor();
// Stores the zoom for the user; a failure is not reported.
void StoreZoomFactor(uint32_t percent);
