// The integer value of a text, as the width, height and column fields are
// read, and the check that Start makes of those three fields. Every number
// that a person types is read by this one rule: the window's fields and the
// numbers of corvelle-cli's options alike.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace corvelle {

inline constexpr const char* kInvalidNumbersMessage =
    "Width, height and columns values must be positive integer numbers.";

// Leading spaces are skipped; then an optional sign; then decimal digits, or
// hexadecimal digits after "$", "x", "X", "0x" or "0X". Nothing may follow
// (a trailing space makes the text invalid) and the value must lie from
// `lowest` to `highest`. Returns nothing for a text without such a value.
std::optional<std::int64_t> IntegerValueIn(std::string_view text, std::int64_t lowest,
                                           std::int64_t highest);

// Why IntegerValueIn refuses a text: it is no integer in the rule's
// writing, or it is one below `lowest` or above `highest`.
enum class IntegerRefusal { kNotAWholeNumber, kBelowRange, kAboveRange };

// The refusal of `text` by IntegerValueIn(text, lowest, highest); nothing
// when it has a value there.
std::optional<IntegerRefusal> IntegerRefusalOf(std::string_view text, std::int64_t lowest,
                                               std::int64_t highest);

// IntegerValueIn over the signed 32-bit integers: the fields' rule.
std::optional<std::int32_t> IntegerValue(std::string_view text);

// The value of a width, height or column count: the integer value of `text`
// when it is above 0; nothing otherwise.
std::optional<std::int32_t> PositiveIntegerValue(std::string_view text);

// True when each of the three texts has a PositiveIntegerValue.
bool ValidateInput(std::string_view width, std::string_view height, std::string_view columns);

}  // namespace corvelle
