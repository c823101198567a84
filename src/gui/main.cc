// corvelle: the album maker's window. Besides Qt's own options it takes
// --xdg-config, --help and --version (gui/command_line.h).
#include <cstdio>
#include <exception>
#include <iostream>

#include <QApplication>
#include <QFile>

#include "gui/command_line.h"
#include "gui/main_window.h"
#include "gui/window_signals.h"
#include "codecs/codecs.h"
#include "platform/system.h"

int main(int argc, char* argv[]) {
  if (auto exit_status = corvelle::AnswerInformationOptions(argc, argv, std::cout))
    return *exit_status;
  corvelle::ReportFileSizeLimitAsError();
  QApplication application(argc, argv);
  // Ties the window to the installed desktop entry, whose icon it then shows.
  QGuiApplication::setDesktopFileName(QStringLiteral("corvelle"));
  try {
    const QString config_file = QFile::decodeName(corvelle::SettingsFileFor(argc, argv).c_str());
    // The image layer outlives the window; the window's destruction, which
    // stores the settings, comes first.
    corvelle::ImageLayer image_layer;
    int result = 0;
    {
      corvelle::MainWindow window(nullptr, nullptr, config_file);
      corvelle::CloseOnTerminationSignals close_on_signals(&window);
      window.show();
      result = application.exec();
    }
    return result;
  } catch (const corvelle::CommandLineError& error) {
    std::fprintf(stderr, "corvelle: %s\nTry 'corvelle --help' for more information.\n",
                 error.what());
    return 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "corvelle: %s\n", error.what());
    return 1;
  }
}
