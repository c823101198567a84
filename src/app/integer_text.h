// The integer value of a text, as the width, height and column fields are
// read, and the check that Start makes of those three fields.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace corvelle {

inline constexpr const char* kInvalidNumbersMessage =
    "Width, height and columns values must be positive integer numbers.";

// Leading spaces are skipped; then an optional sign; then decimal digits, or
// hexadecimal digits after "$", "x", "X", "0x" or "0X". Nothing may follow
// (a trailing space makes the text invalid) and the value must fit in a
// signed 32-bit integer. Returns nothing for a text without such a value.
std::optional<std::int32_t> IntegerValue(std::string_view text);

// True when each of the three texts has an integer value above 0.
bool ValidateInput(std::string_view width, std::string_view height, std::string_view columns);

}  // namespace corvelle
