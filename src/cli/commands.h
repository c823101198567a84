// The subcommands of corvelle-cli. Each command lives in its own file and
// registers itself on the application with one AddXxxCommand call from
// main.cc; its callback does the work and reports failures as exceptions:
//   UsageError       wrong values on the command line: exit 2
//   corvelle::Error  the work failed: exit 1
// main prints either as "corvelle-cli: " + message (cli/error_lines.h).
#pragma once

#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "platform/errors.h"

namespace corvelle {

class UsageError : public Error {
 public:
  using Error::Error;
};

// Adds the command `name` whose options fill one `CommandLine` record, made
// here and kept for as long as the command, and whose callback hands that
// record to `run`.
template <typename CommandLine>
void AddCommand(CLI::App& app, const std::string& name, const std::string& description,
                const std::string& footer, void (*add_options)(CLI::App&, CommandLine&),
                void (*run)(CommandLine&)) {
  CLI::App* command = app.add_subcommand(name, description);
  command->footer(footer);
  auto line = std::make_shared<CommandLine>();
  add_options(*command, *line);
  command->callback([line, run] { run(*line); });
}

void AddAlbumCommand(CLI::App& app);
void AddInfoCommand(CLI::App& app);
void AddConvertCommand(CLI::App& app);
void AddResizeCommand(CLI::App& app);
void AddThumbsCommand(CLI::App& app);

}  // namespace corvelle
