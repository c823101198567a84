#include "app/integer_text.h"

#include <limits>

namespace corvelle {

namespace {

int DigitValue(char c, int base) {
  int value = -1;
  if (c >= '0' && c <= '9') {
    value = c - '0';
  } else if (c >= 'a' && c <= 'f') {
    value = c - 'a' + 10;
  } else if (c >= 'A' && c <= 'F') {
    value = c - 'A' + 10;
  }
  return value < base ? value : -1;
}

// The largest magnitude that a value from `lowest` to `highest` can have on
// the side of `negative`, as an unsigned number (-INT64_MIN does not fit in
// a signed one).
std::uint64_t MagnitudeLimit(bool negative, std::int64_t lowest, std::int64_t highest) {
  if (negative) return lowest >= 0 ? 0 : 0 - static_cast<std::uint64_t>(lowest);
  return highest <= 0 ? 0 : static_cast<std::uint64_t>(highest);
}

// A text read by the rule: its value when it lies from `lowest` to
// `highest`; otherwise whether it is written as an integer at all, and
// whether it lies below the range (else above it).
struct ScannedInteger {
  std::optional<std::int64_t> value;
  bool integer_form = false;
  bool below = false;
};

ScannedInteger ScanInteger(std::string_view text, std::int64_t lowest, std::int64_t highest) {
  ScannedInteger scanned;
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;

  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }

  int base = 10;
  std::string_view rest = text.substr(i);
  if (rest.starts_with("0x") || rest.starts_with("0X")) {
    base = 16;
    i += 2;
  } else if (rest.starts_with("$") || rest.starts_with("x") || rest.starts_with("X")) {
    base = 16;
    i += 1;
  }
  if (i == text.size()) return scanned;
  for (std::size_t j = i; j < text.size(); ++j) {
    if (DigitValue(text[j], base) < 0) return scanned;
  }
  scanned.integer_form = true;

  // Stop as soon as the magnitude would pass what the range allows, so that
  // any number of digits is safe and nothing overflows at the ends of 64
  // bits; such a number lies beyond the range on the side of its sign.
  const std::uint64_t limit = MagnitudeLimit(negative, lowest, highest);
  std::uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const auto added = static_cast<std::uint64_t>(DigitValue(text[i], base));
    if (added > limit || magnitude > (limit - added) / base) {
      scanned.below = negative;
      return scanned;
    }
    magnitude = magnitude * base + added;
  }
  const std::int64_t value =
      negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  if (value >= lowest && value <= highest) scanned.value = value;
  scanned.below = value < lowest;
  return scanned;
}

}  // namespace

std::optional<std::int64_t> IntegerValueIn(std::string_view text, std::int64_t lowest,
                                           std::int64_t highest) {
  return ScanInteger(text, lowest, highest).value;
}

std::optional<IntegerRefusal> IntegerRefusalOf(std::string_view text, std::int64_t lowest,
                                               std::int64_t highest) {
  const ScannedInteger scanned = ScanInteger(text, lowest, highest);
  if (scanned.value) return std::nullopt;
  if (!scanned.integer_form) return IntegerRefusal::kNotAWholeNumber;
  return scanned.below ? IntegerRefusal::kBelowRange : IntegerRefusal::kAboveRange;
}

std::optional<std::int32_t> IntegerValue(std::string_view text) {
  const std::optional<std::int64_t> value = IntegerValueIn(
      text, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
  if (!value) return std::nullopt;
  return static_cast<std::int32_t>(*value);
}

std::optional<std::int32_t> PositiveIntegerValue(std::string_view text) {
  const std::optional<std::int32_t> value = IntegerValue(text);
  if (!value || *value <= 0) return std::nullopt;
  return value;
}

bool ValidateInput(std::string_view width, std::string_view height, std::string_view columns) {
  for (std::string_view text : {width, height, columns}) {
    if (!PositiveIntegerValue(text)) return false;
  }
  return true;
}

}  // namespace corvelle
