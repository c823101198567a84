// The frame timer of animated images (AnimatedImage), driven by a QTimer on
// the thread that runs the Qt event loop.
#pragma once

#include <QTimer>

#include <functional>
#include <memory>

#include "image/animated_image.h"

namespace corvelle {

class QtFrameTimer : public FrameTimer {
 public:
  // Created disabled; `on_tick` runs on every timeout while enabled.
  explicit QtFrameTimer(std::function<void()> on_tick);
  void SetInterval(int milliseconds) override;
  void SetEnabled(bool enabled) override;
  bool Enabled() const override;

 private:
  std::unique_ptr<QTimer> timer_;
};

// Gives `image` a QTimer-driven frame timer that advances its frames.
void InstallQtFrameTimer(AnimatedImage& image);

}  // namespace corvelle
