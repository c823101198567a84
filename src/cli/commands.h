// The subcommands of corvelle-cli. Each command lives in its own file and
// registers itself on the application with one AddXxxCommand call from
// main.cc; its callback does the work and reports failures as exceptions:
//   UsageError       wrong values on the command line: message alone, exit 2
//   corvelle::Error  the work failed: "corvelle-cli: " + message, exit 1
#pragma once

#include <CLI/CLI.hpp>

#include "platform/errors.h"

namespace corvelle {

class UsageError : public Error {
 public:
  using Error::Error;
};

// The options of the commands that make thumbnails: --jobs N (-j), which
// `jobs` receives (it starts at 0, one per core), and --quiet (-q).
void AddJobsAndQuietOptions(CLI::App& command, int& jobs, bool& quiet);

void AddAlbumCommand(CLI::App& app);
void AddInfoCommand(CLI::App& app);
void AddConvertCommand(CLI::App& app);
void AddResizeCommand(CLI::App& app);
void AddThumbsCommand(CLI::App& app);

}  // namespace corvelle
