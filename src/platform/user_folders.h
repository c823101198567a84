// Where a program keeps the user's own files, by the conventions of the
// system: on Linux and other freedesktop.org systems the XDG base
// directories. A port to another system replaces this file's .cc alone.
#pragma once

#include <string>
#include <string_view>

namespace corvelle {

// The folder for `program`'s settings, created with any missing parents
// (mode 0700) when it does not exist yet:
//   $XDG_CONFIG_HOME/program   when XDG_CONFIG_HOME is an absolute path
//   HOME/.config/program       otherwise; HOME is $HOME, or the home folder
//                              in the password database when $HOME is unset
//                              or empty
// Environment values are taken as paths, never interpreted further. Throws
// FileError naming the folder when it cannot be made, and Error when no
// home folder is known.
std::string ProgramConfigFolder(std::string_view program);

}  // namespace corvelle
