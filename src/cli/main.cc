// corvelle-cli: the command-line front end. Exit codes: 0 success, 1 the
// work failed, 2 wrong use of the command line.
#include <exception>
#include <iostream>
#include <new>
#include <string>

#include "cli/commands.h"
#include "codecs/codecs.h"
#include "corvelle_version.h"
#include "platform/system.h"

int main(int argc, char** argv) {
  corvelle::ReportFileSizeLimitAsError();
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

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;
  } catch (const corvelle::UsageError& e) {
    std::cerr << e.what() << '\n';
    return 2;
  } catch (const std::bad_alloc&) {
    std::cerr << "corvelle-cli: Out of memory\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "corvelle-cli: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
