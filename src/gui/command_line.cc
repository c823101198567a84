/*
 * Handles the two parts of the command line that Corvelle reads itself: the information options,
 * answered and turned into an exit status, and the choice of settings file. SettingsFileFor
 * expects Qt's own options already taken out of argv, so anything left that is not --xdg-config is
 * refused.
 */
#include "gui/command_line.h"

#include <string_view>

#include "corvelle_version.h"
#include "platform/paths.h"
#include "platform/user_folders.h"
#include "settings/config_file.h"

namespace corvelle {
namespace {

constexpr std::string_view kXdgConfigOption = "--xdg-config";

constexpr char kHelp[] =
    "Usage: corvelle [--xdg-config] [QT-OPTION...]\n"
    "Open Corvelle's window, which turns a tree of picture folders into a static web photo "
    "album.\n"
    "\n"
    "Options:\n"
    "  --xdg-config  keep config.xml in $XDG_CONFIG_HOME/corvelle (by default\n"
    "                ~/.config/corvelle), creating the folder when missing;\n"
    "                without it, config.xml is kept in the current directory\n"
    "  --help        print this help and exit\n"
    "  --version     print the version and exit\n"
    "\n"
    "Qt's own options, such as -platform NAME, are also accepted.\n"
    "Exit status: 0 when the window was closed, 1 when it could not be opened, 2 on wrong "
    "usage.\n";

}  // namespace

std::optional<int> AnswerInformationOptions(int argc, char** argv, std::ostream& out) {
  // Starts at 1 to skip the program's name; the first --help, -h or --version found decides the
  // answer, and the rest are ignored.
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      out << kHelp;
      return 0;
    }
    if (argument == "--version") {
      out << "corvelle " << kCorvelleVersion << '\n';
      return 0;
    }
  }
  return std::nullopt;
}

std::string SettingsFileFor(int argc, char** argv) {
  bool xdg_config = false;
  // Stops at the first argument that is not --xdg-config; a repeated --xdg-config is accepted, so
  // "--xdg-config --xdg-config" gives the same path.
  for (int i = 1; i < argc; ++i) {
    if (argv[i] != kXdgConfigOption)
      throw CommandLineError("unknown argument '" + std::string(argv[i]) + "'");
    xdg_config = true;
  }
  // A bare file name, so it resolves against the current directory.
  if (!xdg_config) return kConfigFileName;
  return JoinPath(ProgramConfigFolder("corvelle"), kConfigFileName);
}

}  // namespace corvelle
