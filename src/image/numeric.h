// Small numeric and path routines shared by the image code.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvelle {

// Raises `value` to `min`, then lowers it to `max` (so min > max gives max).
int Clamp(int value, int min, int max);
bool IsOdd(int value);  // also for negative values

// Truncation toward zero; Error "Numeric unit: Error in SafeTrunc." when
// `x` cannot be converted (NaN, infinite, outside the 64-bit range).
std::int64_t SafeTrunc(long double x);
int CeilInt(long double x);
int FloorInt(long double x);

// Nearest integer, halves to even (2.5 -> 2, 3.5 -> 4).
std::int64_t RoundHalfEven(long double x);

// Appends the platform's path delimiter unless `path` already ends with one;
// an empty path gives the delimiter alone.
std::string AddBackslash(std::string_view path);

}  // namespace corvelle
