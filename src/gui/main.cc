// corvelle: the album maker's window. Takes no arguments of its own.
#include <cstdio>
#include <exception>

#include <QApplication>

#include "gui/main_window.h"
#include "gui/window_signals.h"
#include "codecs/codecs.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  try {
    // The image layer outlives the window; the window's destruction, which
    // stores the settings, comes first.
    corvelle::ImageLayer image_layer;
    int result = 0;
    {
      corvelle::MainWindow window;
      corvelle::CloseOnTerminationSignals close_on_signals(&window);
      window.show();
      result = application.exec();
    }
    return result;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "corvelle: %s\n", error.what());
    return 1;
  }
}
