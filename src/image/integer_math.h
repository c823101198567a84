// Two small integer helpers of the image code.
#pragma once

namespace corvelle {

// Raises `value` to `min`, then lowers it to `max` (so min > max gives max,
// where std::clamp would be undefined).
inline int Clamp(int value, int min, int max) {
  if (value < min) value = min;
  if (value > max) value = max;
  return value;
}

// True for odd values, negative ones included (-3 is odd).
inline bool IsOdd(int value) { return value % 2 != 0; }

}  // namespace corvelle
