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

// The message for a command that is not one of `app`'s: it is named, with
// the nearest command when one is close, the commands and where to read
// more:
//   "albm" is not a command; did you mean album?
//   Commands: album, info, convert, resize, thumbs
//   Run with --help for more information.
std::string UnknownCommandMessage(const CLI::App& app, const std::string& unknown);

// "Commands: album, info, ..." in the order they were added.
std::string CommandList(const CLI::App& app);

// The message for arguments that no command or option took, after CLI11
// refused them, and where the options are listed. An option is named, with
// the nearest of the command's own when one is close:
//   album: unknown option --widht; did you mean --width?
//   Run corvelle-cli album --help for its options.
// other arguments are named as not understood; outside a command the
// commands are listed as well.
std::string NotUnderstoodMessage(const CLI::App& app);

// The name of `names` nearest to `typed` that a slip of the keys could have
// made of it: at most a third of its letters (one at least) added, dropped,
// changed or two neighbours swapped, or `typed` the start of that name alone
// (three letters at least). Nothing when none is that near.
std::optional<std::string> NearestName(const std::string& typed,
                                       const std::vector<std::string>& names);

}  // namespace corvelle
