#include "cli/number_options.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/integer_text.h"
#include "cli/commands.h"

namespace corvelle {

namespace {

// `rule`, then "Refused: --a "x", --b "y"".
UsageError Refusal(const std::string& rule, const std::vector<NumberText>& refused) {
  std::string message = rule + "\nRefused: ";
  for (std::size_t i = 0; i < refused.size(); ++i) {
    message += (i == 0 ? "" : ", ") + refused[i].option->get_name() + " \"" +
               std::string(refused[i].text) + "\"";
  }
  return UsageError(message);
}

}  // namespace

void CheckSizes(const std::string& rule, std::initializer_list<NumberText> sizes) {
  std::vector<NumberText> refused;
  for (const NumberText& size : sizes) {
    if (!PositiveIntegerValue(size.text)) refused.push_back(size);
  }
  if (!refused.empty()) throw Refusal(rule, refused);
}

CLI::Option* AddIntegerOption(CLI::App& command, const std::string& names, const std::string& help,
                              std::int64_t lowest, std::int64_t highest, const std::string& rule,
                              std::function<void(std::int64_t)> take) {
  // The refusal names the option, which exists only once it is added.
  auto self = std::make_shared<const CLI::Option*>(nullptr);
  CLI::Option* option = command.add_option_function<std::string>(
      names,
      [self, lowest, highest, rule, take = std::move(take)](const std::string& text) {
        const std::optional<std::int64_t> value = IntegerValueIn(text, lowest, highest);
        if (!value) throw Refusal(rule, {{*self, text}});
        take(*value);
      },
      help);
  *self = option;
  return option;
}

}  // namespace corvelle
