// Resolution units. An image holds its resolution as pixels per metre, as a
// BMP header does, and shows it in dots per inch. An inch is 0.0254 m
// exactly, so dpi = ppm x 127 / 5000 and ppm = dpi x 5000 / 127. Both
// directions round to the nearest integer with halves to even, in integer
// arithmetic, so the result is exact for every input (190.5 dpi, from 7500
// pixels per metre, gives 190). A whole dpi value survives the round trip:
// 72 dpi is stored as 2835 and reads as 72 again.
#pragma once

#include <cstdint>

namespace corvelle {

namespace resolution_detail {

// numerator / denominator (denominator > 0), rounded to the nearest
// integer, halves to even; the quotient is floored first, so negative
// numerators round the same way.
constexpr std::int64_t DivideHalfEven(std::int64_t numerator, std::int64_t denominator) {
  std::int64_t quotient = numerator / denominator;
  std::int64_t remainder = numerator % denominator;
  if (remainder < 0) {
    remainder += denominator;
    --quotient;
  }
  if (2 * remainder > denominator || (2 * remainder == denominator && quotient % 2 != 0))
    ++quotient;
  return quotient;
}

}  // namespace resolution_detail

// Dots per inch of a resolution in pixels per metre. Any 32-bit input gives
// a result within +-54.6 million; callers narrow it as their format needs.
constexpr std::int64_t PixelsPerMetreToDpi(std::int64_t pixels_per_metre) {
  return resolution_detail::DivideHalfEven(pixels_per_metre * 127, 5000);
}

// Pixels per metre of a resolution in dots per inch (exact halves cannot
// occur: 127 is odd and prime to 10000).
constexpr std::int64_t DpiToPixelsPerMetre(std::int64_t dpi) {
  return resolution_detail::DivideHalfEven(dpi * 5000, 127);
}

}  // namespace corvelle
