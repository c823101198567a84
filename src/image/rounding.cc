#include "image/rounding.h"

#include <climits>
#include <cmath>

#include "platform/errors.h"

namespace corvelle {
namespace {

constexpr long double kTwoTo63 = 9223372036854775808.0L;

[[noreturn]] void TruncFailed() { throw Error("Numeric unit: Error in SafeTrunc."); }

// The results of CeilInt and FloorInt are 32-bit; a value that does not fit
// is refused rather than wrapped.
int ToInt(std::int64_t value) {
  if (value < INT_MIN || value > INT_MAX) TruncFailed();
  return static_cast<int>(value);
}

}  // namespace

std::int64_t SafeTrunc(long double x) {
  // NaN fails both comparisons; the bounds are the exact 64-bit limits.
  if (!(x >= -kTwoTo63 && x < kTwoTo63)) TruncFailed();
  return static_cast<std::int64_t>(x);
}

int CeilInt(long double x) {
  std::int64_t whole = SafeTrunc(x);
  if (x - static_cast<long double>(whole) > 0) ++whole;
  return ToInt(whole);
}

int FloorInt(long double x) {
  std::int64_t whole = SafeTrunc(x);
  if (x - static_cast<long double>(whole) < 0) --whole;
  return ToInt(whole);
}

std::int64_t RoundHalfEven(long double x) {
  long double floor = std::floor(x);
  long double rest = x - floor;
  std::int64_t result = SafeTrunc(floor);
  if (rest > 0.5L || (rest == 0.5L && (result & 1) != 0)) ++result;
  return result;
}

}  // namespace corvelle
