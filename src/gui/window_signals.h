// Termination signals (SIGTERM, SIGINT, SIGHUP) as close requests: each one
// asks the window to close exactly as its Exit button does, so the window may
// refuse (while busy) and a granted close goes the ordinary way, settings and
// all. The request is handled by the event loop, never inside the handler.
#pragma once

#include <QObject>

#include "platform/termination_signals.h"

class QSocketNotifier;
class QWidget;

namespace corvelle {

class CloseOnTerminationSignals : public QObject {
  Q_OBJECT

 public:
  // Installs the handlers for as long as this object lives; `window` must
  // outlive it. Only one instance may exist at a time.
  explicit CloseOnTerminationSignals(QWidget* window);
  ~CloseOnTerminationSignals() override;

 private:
  void OnReadable();

  QWidget* window_;
  TerminationSignalPipe pipe_;
  QSocketNotifier* notifier_;
};

}  // namespace corvelle
