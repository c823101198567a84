// corvelle-cli: the command-line front end. Exit codes: 0 success, 1 the
// work failed, 2 wrong use of the command line.
#include <exception>
#include <iostream>
#include <new>

#include <QString>
#include <QtGlobal>

#include "cli/commands.h"
#include "codecs/codecs.h"

namespace {

// Qt's image readers print warnings of their own for damaged files; the
// command already reports each failure once, in its own words, so only
// Qt's critical messages reach stderr.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg)
    std::cerr << "corvelle-cli: " << message.toLocal8Bit().constData() << '\n';
}

}  // namespace

int main(int argc, char** argv) {
  qInstallMessageHandler(QuietQtMessages);
  corvelle::ImageLayer image_layer;
  CLI::App app{"Corvelle turns a tree of picture folders into a static web photo album.",
               "corvelle-cli"};
  app.require_subcommand(1);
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
