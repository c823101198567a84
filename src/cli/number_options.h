// The options of corvelle-cli that take a number. Every number is read by
// the one rule of integer texts (app/integer_text.h), and a refusal names
// each wrong number with its option and what is wrong with it, after a line
// that says what the options take:
//   Width and height values must be positive integer numbers.
//   Refused: --width "0" (below 1), --height "x" (not a whole number)
// It ends the command as wrong usage (UsageError) before any work starts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

namespace corvelle {

// The rule of the thumbs and resize commands' --width and --height; the
// album takes the window's message, kInvalidNumbersMessage.
inline constexpr const char* kInvalidSizesMessage =
    "Width and height values must be positive integer numbers.";

// How the numbers are written, for the commands' help.
inline constexpr const char* kNumbersHelp =
    "Numbers: decimal, or hexadecimal after $, x or 0x; they must be above 0.";

// A number option and the text it holds.
struct NumberText {
  const CLI::Option* option;
  std::string_view text;
};

// The check of width, height and column counts that the window makes of
// its fields (PositiveIntegerValue), over options. Returns when every text
// has a value; throws UsageError with `rule` and every text refused
// otherwise.
void CheckSizes(const std::string& rule, const std::vector<NumberText>& sizes);

// Adds `names` (such as "-j,--jobs") to `command`, an option that takes an
// integer from `lowest` to `highest` and hands it to `take` as the command
// line is read. A text without such a value throws UsageError:
//   --jobs takes a whole number from 1 to 1024.
//   Refused: --jobs "abc" (not a whole number)
// where the largest 64-bit integer as `highest` is not spelt out ("from 1")
// unless a number above it is refused.
CLI::Option* AddIntegerOption(CLI::App& command, const std::string& names, const std::string& help,
                              std::int64_t lowest, std::int64_t highest,
                              std::function<void(std::int64_t)> take);

}  // namespace corvelle
