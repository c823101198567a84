// How corvelle-cli reads its command line around CLI11: the arguments as
// the commands are to see them, and the messages for a command or option
// that is not understood.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace corvelle {

// The arguments after the program's name, with every long option of `app`
// or its commands that takes a value written "--name=" (nothing after the
// "=") split into "--name" and "", so that the empty text is the option's
// value instead of the option going without one (and taking the next
// argument for it). Arguments after "--" stay as they are.
std::vector<std::string> CommandLineArguments(const CLI::App& app, int argc,
                                              const char* const* argv);

// The first argument that is not an option, when it names none of `app`'s
// commands; nothing otherwise.
std::optional<std::string> UnknownCommand(const CLI::App& app,
                                          const std::vector<std::string>& arguments);

// "Commands: album, info, ..." in the order they were added.
std::string CommandList(const CLI::App& app);

// The message for arguments that no command or option took, after CLI11
// refused them: what was not understood, the commands, and where the
// options are listed.
std::string NotUnderstoodMessage(const CLI::App& app);

}  // namespace corvelle
