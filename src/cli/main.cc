// corvelle-cli: the command-line front end. Exit codes: 0 success, 1 the
// work failed, 2 wrong use of the command line.
#include <algorithm>
#include <exception>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "codecs/codecs.h"
#include "corvelle_version.h"
#include "platform/errors.h"
#include "platform/system.h"
#include "platform/termination_signals.h"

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

  std::vector<std::string> arguments = corvelle::CommandLineArguments(app, argc, argv);
  try {
    if (std::optional<std::string> unknown = corvelle::UnknownCommand(app, arguments)) {
      throw corvelle::UsageError("corvelle-cli: \"" + *unknown + "\" is not a command\n" +
                                 corvelle::CommandList(app) +
                                 "\nRun with --help for more information.");
    }
    // CLI11 takes the arguments last first.
    std::reverse(arguments.begin(), arguments.end());
    app.parse(arguments);
  } catch (const CLI::ExtrasError&) {
    std::cerr << corvelle::NotUnderstoodMessage(app) << '\n';
    return 2;
  } catch (const CLI::RequiredError& e) {
    if (app.get_subcommands().empty()) {
      if (!app.remaining(true).empty()) {
        std::cerr << corvelle::NotUnderstoodMessage(app) << '\n';
      } else {
        std::cerr << "corvelle-cli: no command given\n"
                  << corvelle::CommandList(app) << "\nRun with --help for more information.\n";
      }
      return 2;
    }
    return app.exit(e) == 0 ? 0 : 2;
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;
  } catch (const corvelle::UsageError& e) {
    std::cerr << e.what() << '\n';
    return 2;
  } catch (const std::bad_alloc&) {
    std::cerr << "corvelle-cli: Out of memory\n";
    return 1;
  } catch (const corvelle::FileError& e) {
    // A short cause ("Disk full") is told with the file it is about.
    if (e.path().empty()) {
      std::cerr << "corvelle-cli: " << e.what() << '\n';
    } else {
      std::cerr << "corvelle-cli: Cannot write \"" << e.path() << "\": " << e.what() << '\n';
    }
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "corvelle-cli: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
