#include "cli/arguments.h"

namespace corvelle {

namespace {

constexpr char kProgram[] = "corvelle-cli";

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
  std::vector<const CLI::App*> apps = Commands(app);
  apps.push_back(&app);
  for (const CLI::App* each : apps) {
    for (const CLI::Option* option : each->get_options()) {
      if (option->check_lname(name) && option->get_items_expected_max() > 0) return true;
    }
  }
  return false;
}

}  // namespace

std::vector<std::string> CommandLineArguments(const CLI::App& app, int argc,
                                              const char* const* argv) {
  std::vector<std::string> arguments;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--") options_ended = true;
    const std::string name = argument.size() > 3 ? argument.substr(2, argument.size() - 3) : "";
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
  for (const std::string& argument : arguments) {
    if (argument.starts_with("-")) continue;
    for (const CLI::App* command : Commands(app))
      if (command->check_name(argument)) return std::nullopt;
    return argument;
  }
  return std::nullopt;
}

std::string CommandList(const CLI::App& app) {
  std::string list;
  for (const CLI::App* command : Commands(app))
    list += (list.empty() ? "Commands: " : ", ") + command->get_name();
  return list;
}

std::string NotUnderstoodMessage(const CLI::App& app) {
  std::string program = kProgram;
  std::string options_help = "Run with --help for more information.";
  for (const CLI::App* command : Commands(app)) {
    if (command->parsed()) {
      program += " " + command->get_name();
      options_help = std::string("Run ") + kProgram + " " + command->get_name() +
                     " --help for its options.";
      break;
    }
  }
  std::string arguments;
  for (const std::string& argument : app.remaining(true))
    arguments += (arguments.empty() ? "" : " ") + argument;
  return program + ": not understood: " + arguments + "\n" + CommandList(app) + "\n" +
         options_help;
}

}  // namespace corvelle
