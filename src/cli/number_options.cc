/*
 * Checks numbers given to options by the integer-text rules and, for any refused, builds one
 * UsageError naming each option, its escaped text and the reason. CheckSizes checks several texts
 * together after parsing; AddIntegerOption checks one option as CLI11 reads it and hands the value
 * on.
 */
#include "cli/number_options.h"

#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/integer_text.h"
#include "cli/commands.h"
#include "cli/line_printer.h"

namespace corvelle {

namespace {

// A text refused, with why.
struct Refused {
  const CLI::Option* option;
  std::string_view text;
  IntegerRefusal why;
};

std::string Reason(IntegerRefusal why, std::int64_t lowest, std::int64_t highest) {
  switch (why) {
    case IntegerRefusal::kNotAWholeNumber:
      return "not a whole number";
    case IntegerRefusal::kBelowRange:
      return "below " + std::to_string(lowest);
    case IntegerRefusal::kAboveRange:
      break;
  }
  return "above " + std::to_string(highest);
}

// `rule`, then "Refused: --a "x" (why), --b "y" (why)".
UsageError Refusal(const std::string& rule, const std::vector<Refused>& refused,
                   std::int64_t lowest, std::int64_t highest) {
  std::string message = rule + "\nRefused: ";
  for (std::size_t i = 0; i < refused.size(); ++i) {
    // EscapedText writes a control character of an argument out as \xHH instead of sending it to
    // the terminal.
    message += (i == 0 ? "" : ", ") + refused[i].option->get_name() + " \"" +
               EscapedText(refused[i].text) + "\" (" + Reason(refused[i].why, lowest, highest) +
               ")";
  }
  return UsageError(message);
}

}  // namespace

void CheckSizes(const std::string& rule, const std::vector<NumberText>& sizes) {
  constexpr std::int64_t kLowest = 1;
  constexpr std::int64_t kHighest = std::numeric_limits<std::int32_t>::max();
  // Every text is checked before throwing, so one message lists all wrong sizes, as --width "0"
  // (below 1) with --height "x" (not a whole number); the range is 1 to the largest 32-bit
  // integer.
  std::vector<Refused> refused;
  for (const NumberText& size : sizes) {
    if (const std::optional<IntegerRefusal> why = IntegerRefusalOf(size.text, kLowest, kHighest))
      refused.push_back({size.option, size.text, *why});
  }
  if (!refused.empty()) throw Refusal(rule, refused, kLowest, kHighest);
}

CLI::Option* AddIntegerOption(CLI::App& command, const std::string& names, const std::string& help,
                              std::int64_t lowest, std::int64_t highest,
                              std::function<void(std::int64_t)> take) {
  // The refusal names the option, which exists only once it is added.
  auto self = std::make_shared<const CLI::Option*>(nullptr);
  CLI::Option* option = command.add_option_function<std::string>(
      names,
      [self, lowest, highest, take = std::move(take)](const std::string& text) {
        const std::optional<IntegerRefusal> why = IntegerRefusalOf(text, lowest, highest);
        if (!why) {
          take(*IntegerValueIn(text, lowest, highest));
          return;
        }
        std::string range = "from " + std::to_string(lowest);
        // An unbounded top is left out: lowest 1, the largest 64-bit highest and "abc" give "takes
        // a whole number from 1.", while a refused huge number shows the bound.
        if (highest != std::numeric_limits<std::int64_t>::max() ||
            *why == IntegerRefusal::kAboveRange)
          range += " to " + std::to_string(highest);
        throw Refusal((*self)->get_name() + " takes a whole number " + range + ".",
                      {{*self, text, *why}}, lowest, highest);
      },
      help);
  *self = option;
  return option;
}

}  // namespace corvelle
