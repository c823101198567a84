// Conversions of extended-precision values to integers: truncation that
// refuses what does not fit, ceiling, floor, and rounding with halves to
// even. The image code forms intermediate results in long double and turns
// them into pixel counts and positions with these.
#pragma once

#include <cstdint>

namespace corvelle {

// Truncation toward zero; Error "Numeric unit: Error in SafeTrunc." when
// `x` cannot be converted (NaN, infinite, outside the 64-bit range).
std::int64_t SafeTrunc(long double x);

// The smallest integer >= x and the largest integer <= x; the same Error
// when the result does not fit 32 bits.
int CeilInt(long double x);
int FloorInt(long double x);

// Nearest integer, halves to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2); the
// same Error when floor(x) does not fit 64 bits.
std::int64_t RoundHalfEven(long double x);

}  // namespace corvelle
