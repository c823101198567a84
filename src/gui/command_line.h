// What the `corvelle` program takes on its command line besides Qt's own
// options: --help, --version, and --xdg-config, which keeps the settings in
// the user's configuration folder instead of the current directory (the
// desktop entry starts the window that way).
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "platform/errors.h"

namespace corvelle {

// Arguments that `corvelle` does not know.
class CommandLineError : public Error {
 public:
  using Error::Error;
};

// Answers --help or --version on `out` when `argv` holds one; returns the
// exit status then, nothing otherwise. Runs before Qt is set up, so that
// both work without a display.
std::optional<int> AnswerInformationOptions(int argc, char** argv, std::ostream& out);

// The settings file for the arguments Qt has left in `argv`: "config.xml"
// (the current directory) without options, or config.xml in the folder of
// ProgramConfigFolder("corvelle") with --xdg-config, that folder created
// when missing. Throws CommandLineError for anything else on the command
// line, and FileError or Error when the folder cannot be had.
std::string SettingsFileFor(int argc, char** argv);

}  // namespace corvelle
