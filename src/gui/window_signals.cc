/*
 * Bridges the termination-signal pipe to the Qt event loop. A socket notifier watches the pipe's
 * read end, and when it becomes readable the pending requests are taken and the window is asked to
 * close.
 */
#include "gui/window_signals.h"

#include <QSocketNotifier>
#include <QWidget>

namespace corvelle {

CloseOnTerminationSignals::CloseOnTerminationSignals(QWidget* window)
    : window_(window),
      notifier_(new QSocketNotifier(pipe_.read_descriptor(), QSocketNotifier::Read, this)) {
  connect(notifier_, &QSocketNotifier::activated, this, &CloseOnTerminationSignals::OnReadable);
}

CloseOnTerminationSignals::~CloseOnTerminationSignals() {
  // Stop watching before the pipe closes.
  delete notifier_;
}

void CloseOnTerminationSignals::OnReadable() {
  // The window gets a close call only when the pipe yields a request, and its closeEvent may still
  // refuse it.
  if (pipe_.TakeRequests()) window_->close();
}

}  // namespace corvelle
