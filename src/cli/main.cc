// corvelle-cli: the command-line front end. Exit codes: 0 success, 1 the
// work failed, 2 wrong use of the command line.
#include <algorithm>
#include <exception>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/error_lines.h"
#include "codecs/codecs.h"
#include "corvelle_version.h"
#include "platform/errors.h"
#include "platform/system.h"
#include "platform/termination_signals.h"

namespace {

void PrintError(std::string_view message) { std::cerr << corvelle::ErrorText(message) << '\n'; }

}  // namespace

int main(int argc, char** argv) {
  corvelle::ReportFileSizeLimitAsError();
  // Ctrl-C, SIGTERM and SIGHUP take the files being written with them.
  corvelle::RemoveTemporaryFilesOnTermination();
  corvelle::ImageLayer image_layer;
  CLI::App app{"Corvelle turns a tree of picture folders into a static web photo album.",
               "corvelle-cli"};
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string("corvelle-cli ") + corvelle::kCorvelleVersion,
                       "Print the version and exit");
  app.footer("Exit status: 0 on success, 1 when the work fails, 2 on wrong usage.");

  corvelle::AddAlbumCommand(app);
  corvelle::AddInfoCommand(app);
  corvelle::AddConvertCommand(app);
  corvelle::AddResizeCommand(app);
  corvelle::AddThumbsCommand(app);

  // Every refusal of CLI11's own starts as every other error does.
  app.failure_message([](const CLI::App*, const CLI::Error& e) {
    return corvelle::ErrorText(e.what()) + "\nRun with --help for more information.\n";
  });

  std::vector<std::string> arguments = corvelle::CommandLineArguments(app, argc, argv);
  try {
    if (std::optional<std::string> unknown = corvelle::UnknownCommand(app, arguments))
      throw corvelle::UsageError(corvelle::UnknownCommandMessage(app, *unknown));
    // CLI11 takes the arguments last first.
    std::reverse(arguments.begin(), arguments.end());
    app.parse(arguments);
  } catch (const CLI::ExtrasError&) {
    PrintError(corvelle::NotUnderstoodMessage(app));
    return 2;
  } catch (const CLI::RequiredError& e) {
    if (app.get_subcommands().empty()) {
      if (!app.remaining(true).empty()) {
        PrintError(corvelle::NotUnderstoodMessage(app));
      } else {
        PrintError("no command given\n" + corvelle::CommandList(app) +
                   "\nRun with --help for more information.");
      }
      return 2;
    }
    return app.exit(e) == 0 ? 0 : 2;
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;
  } catch (const corvelle::UsageError& e) {
    PrintError(e.what());
    return 2;
  } catch (const std::bad_alloc&) {
    PrintError("Out of memory");
    return 1;
  } catch (const corvelle::FileError& e) {
    // A short cause ("Disk full") is told with the file it is about.
    if (e.path().empty()) {
      PrintError(e.what());
    } else {
      PrintError("Cannot write \"" + e.path() + "\": " + e.what());
    }
    return 1;
  } catch (const std::exception& e) {
    PrintError(e.what());
    return 1;
  }
  return 0;
}
