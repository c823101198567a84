/*
 * Reads corvelle-cli's command line around CLI11 and words its complaints. Before parsing,
 * CommandLineArguments splits each "--name=" of an option that takes a value into the option and
 * an empty value. UnknownCommand checks the first word that is not an option against the commands,
 * and UnknownCommandMessage explains a miss. After CLI11 refuses arguments, NotUnderstoodMessage
 * words the first leftover option, or all leftovers. Both messages offer a suggestion from
 * NearestName, which scores names with SlipDistance and falls back to a unique prefix; every
 * function lists commands through Commands, in the order they were added.
 */
#include "cli/arguments.h"

#include <algorithm>

namespace corvelle {

namespace {

constexpr char kProgram[] = "corvelle-cli";

// get_subcommands with a filter is not callable on a const App, hence the const_cast; the filter
// accepts every command, so all of them come back in the order added.
std::vector<const CLI::App*> Commands(const CLI::App& app) {
  std::vector<const CLI::App*> commands;
  for (const CLI::App* command :
       const_cast<CLI::App&>(app).get_subcommands([](CLI::App*) { return true; }))
    commands.push_back(command);
  return commands;
}

// Whether `app` or one of its commands has a long option `name` (without
// the dashes) that takes a value.
bool TakesValue(const CLI::App& app, const std::string& name) {
  // The application itself is searched too, so an option of the top level counts as well as one of
  // any command.
  std::vector<const CLI::App*> apps = Commands(app);
  apps.push_back(&app);
  for (const CLI::App* each : apps) {
    for (const CLI::Option* option : each->get_options()) {
      // Flags expect no items, so "--force=" is never split and is left for CLI11 to judge.
      if (option->check_lname(name) && option->get_items_expected_max() > 0) return true;
    }
  }
  return false;
}

// The edit distance of two names in which a swap of two neighbouring
// letters counts as one edit, as do an added, a dropped and a changed one.
std::size_t SlipDistance(const std::string& a, const std::string& b) {
  // d[i][j] is the distance between the first i letters of a and the first j of b; row 0 and
  // column 0 hold the cost of inserting or dropping everything.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t changed = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + changed});
      // Neighbours swapped cost one edit: for "widht" and "width", at i = j = 5, 't' and 'h' cross
      // over, d[3][3] is 0, and the distance is 1.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

// The command that was named on the command line, if any.
const CLI::App* ParsedCommand(const CLI::App& app) {
  for (const CLI::App* command : Commands(app))
    if (command->parsed()) return command;
  return nullptr;
}

// The long option names (without dashes) of `app`, in the order added.
std::vector<std::string> LongNames(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::Option* option : app.get_options())
    for (const std::string& name : option->get_lnames()) names.push_back(name);
  return names;
}

}  // namespace

std::optional<std::string> NearestName(const std::string& typed,
                                       const std::vector<std::string>& names) {
  // A third of the typed length, at least one: "albm" and "widht" allow 1, a nine-letter slip
  // allows 3.
  const std::size_t allowed = std::max<std::size_t>(1, typed.size() / 3);
  std::optional<std::string> nearest;
  std::size_t nearest_distance = allowed + 1;
  for (const std::string& name : names) {
    const std::size_t distance = SlipDistance(typed, name);
    // A name no longer than the distance would be rewritten entirely, so it is not offered; the
    // strict less-than keeps the first of equally near names.
    if (distance < nearest_distance && distance < name.size()) {
      nearest = name;
      nearest_distance = distance;
    }
  }
  // The prefix fallback runs only when no near name was found and at least three letters were
  // typed.
  if (nearest || typed.size() < 3) return nearest;
  for (const std::string& name : names) {
    if (!name.starts_with(typed)) continue;
    // "conv" among album, info, convert, resize and thumbs is too far from each name, but it
    // starts only convert, which is returned; a prefix of two names gives nothing.
    if (nearest) return std::nullopt;  // the start of several names
    nearest = name;
  }
  return nearest;
}

std::vector<std::string> CommandLineArguments(const CLI::App& app, int argc,
                                              const char* const* argv) {
  std::vector<std::string> arguments;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--") options_ended = true;
    // The text between "--" and the last letter: "--width=" gives "width"; an argument of three
    // letters or fewer gives an empty name and is kept as it is.
    const std::string name = argument.size() > 3 ? argument.substr(2, argument.size() - 3) : "";
    // A name holding '=' (as in "--root=a=") and a name that takes no value stay whole.
    if (!options_ended && argument.starts_with("--") && argument.ends_with('=') &&
        !name.empty() && name.find('=') == std::string::npos && TakesValue(app, name)) {
      arguments.push_back("--" + name);
      arguments.emplace_back();
    } else {
      arguments.push_back(argument);
    }
  }
  return arguments;
}

std::optional<std::string> UnknownCommand(const CLI::App& app,
                                          const std::vector<std::string>& arguments) {
  // Only the first argument not starting with '-' is judged, and the ones after it are not looked
  // at.
  for (const std::string& argument : arguments) {
    if (argument.starts_with("-")) continue;
    for (const CLI::App* command : Commands(app))
      if (command->check_name(argument)) return std::nullopt;
    return argument;
  }
  return std::nullopt;
}

std::string UnknownCommandMessage(const CLI::App& app, const std::string& unknown) {
  std::vector<std::string> names;
  for (const CLI::App* command : Commands(app)) names.push_back(command->get_name());
  std::string message = "\"" + unknown + "\" is not a command";
  if (std::optional<std::string> nearest = NearestName(unknown, names))
    message += "; did you mean " + *nearest + "?";
  return message + "\n" + CommandList(app) + "\nRun with --help for more information.";
}

std::string CommandList(const CLI::App& app) {
  std::string list;
  for (const CLI::App* command : Commands(app))
    list += (list.empty() ? "Commands: " : ", ") + command->get_name();
  return list;
}

std::string NotUnderstoodMessage(const CLI::App& app) {
  const CLI::App* command = ParsedCommand(app);
  const std::string where = command ? command->get_name() + ": " : "";
  const std::string more = command ? std::string("Run ") + kProgram + " " + command->get_name() +
                                         " --help for its options."
                                   : CommandList(app) + "\nRun with --help for more information.";
  // With subcommands' leftovers included; only the first option among them is named.
  const std::vector<std::string> remaining = app.remaining(true);
  for (const std::string& argument : remaining) {
    if (argument.size() < 2 || argument[0] != '-' || argument == "--") continue;
    // "--widht=5" is reported as --widht; the dashes are then dropped, so a short option is also
    // matched against the long names.
    const std::string option = argument.substr(0, argument.find('='));
    std::string message = where + "unknown option " + option;
    const std::size_t name_start = option.find_first_not_of('-');
    const std::string typed = name_start == std::string::npos ? "" : option.substr(name_start);
    if (std::optional<std::string> nearest =
            NearestName(typed, LongNames(command ? *command : app)))
      message += "; did you mean --" + *nearest + "?";
    return message + "\n" + more;
  }
  std::string arguments;
  for (const std::string& argument : remaining)
    arguments += (arguments.empty() ? "" : " ") + argument;
  return where + "not understood: " + arguments + "\n" + more;
}

}  // namespace corvelle
