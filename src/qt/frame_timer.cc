#include "qt/frame_timer.h"

#include <QtGlobal>

namespace corvelle {

QtFrameTimer::QtFrameTimer(std::function<void()> on_tick) : timer_(std::make_unique<QTimer>()) {
  QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [tick = std::move(on_tick)] {
    // An exception must not unwind through Qt's event loop; a failed frame
    // step leaves the picture as it was and the next tick tries again.
    try {
      tick();
    } catch (const std::exception& e) {
      qWarning("Frame animation: %s", e.what());
    }
  });
}

void QtFrameTimer::SetInterval(int milliseconds) { timer_->setInterval(milliseconds); }

void QtFrameTimer::SetEnabled(bool enabled) {
  if (enabled)
    timer_->start();
  else
    timer_->stop();
}

bool QtFrameTimer::Enabled() const { return timer_->isActive(); }

void InstallQtFrameTimer(AnimatedImage& image) {
  image.SetFrameTimer(std::make_unique<QtFrameTimer>([&image] { image.FrameTimerTick(); }));
}

}  // namespace corvelle
