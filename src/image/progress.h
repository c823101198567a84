// The progress protocol of long image operations.
#pragma once

#include <cstdint>
#include <functional>

namespace corvelle {

// Called with the reporting object and a percent from 0 to 100.
using ProgressEvent = std::function<void(const void* sender, int percent)>;

// The percent kept between reports; -1 means none reported yet.
inline constexpr std::int8_t kNoPercent = -1;

// Turns `value` within [min, max] into a percent (0 when max <= min), clamps
// it to 0..100 and calls `on_progress` when it differs from `last_percent`.
// Returns the percent, or 0 at once when `on_progress` is not set.
int ReportProgress(const void* sender, int value, int min, int max, std::int8_t last_percent,
                   const ProgressEvent& on_progress);

}  // namespace corvelle
