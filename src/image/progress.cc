#include "image/progress.h"

#include <cstdint>

namespace corvelle {

int ReportProgress(const void* sender, int value, int min, int max, int last_percent,
                   const ProgressEvent& on_progress) {
  if (!on_progress) return 0;
  int percent = 0;
  // 64-bit arithmetic: (value - min) * 100 must not overflow for any input.
  std::int64_t range = std::int64_t(max) - min;
  if (range > 0) {
    std::int64_t raw = (std::int64_t(value) - min) * 100 / range;
    percent = static_cast<int>(raw < 0 ? 0 : raw > 100 ? 100 : raw);
  }
  if (percent != last_percent) on_progress(sender, percent);
  return percent;
}

}  // namespace corvelle
