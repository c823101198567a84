// The progress protocol of long image operations: a callback that is told
// the percent done, and the routine that turns a position within a range into
// a percent and calls the callback when the percent changed.
#pragma once

#include <functional>

namespace corvelle {

// Called with the reporting object and a percent from 0 to 100.
using ProgressEvent = std::function<void(const void* sender, int percent)>;

// The percent kept between reports before any was reported.
inline constexpr int kNoPercent = -1;

// Turns `value` within [min, max] into a percent (0 when max <= min), clamps
// it to 0..100 and calls `on_progress` when it differs from `last_percent`.
// Returns the percent, or 0 at once when `on_progress` is not set. A loop
// keeps the result as its `last_percent` so that the callback runs only when
// the percent changes; passing kNoPercent reports every time.
int ReportProgress(const void* sender, int value, int min, int max, int last_percent,
                   const ProgressEvent& on_progress);

}  // namespace corvelle
