// The form of every line that corvelle-cli prints on standard error about a
// failure or a warning: the program's name first, and every control
// character of a name in it written out (EscapedText), so that a file name
// cannot send the terminal a command.
#pragma once

#include <string>
#include <string_view>

#include "cli/line_printer.h"

namespace corvelle {

inline constexpr char kProgramPrefix[] = "corvelle-cli: ";

// "corvelle-cli: MESSAGE"; a message of several lines keeps its line feeds,
// the lines after the first being its explanation.
inline std::string ErrorText(std::string_view message) {
  return kProgramPrefix + EscapedText(message, true);
}

// "corvelle-cli: warning: WARNING", on one line.
inline std::string WarningText(std::string_view warning) {
  return std::string(kProgramPrefix) + "warning: " + EscapedText(warning);
}

}  // namespace corvelle
