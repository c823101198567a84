// AnimatedImage: a picture as a program shows it. It holds the image shown
// (Picture), the frames of a multi-image stream with the one shown, the
// animation that steps through them on a timer, and the callbacks that tell
// of a change or a drawing. Loading picks image ImageIndex of a stream, or
// with LoadAllImages every image as a frame. It is no codec and no pixel
// store: the codec reads, Image holds the pixels.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "image/codec.h"
#include "image/draw.h"
#include "image/image.h"
#include "image/progress.h"

namespace corvelle {

class Stream;

// Drives frame animation; the Qt side implements it with a QTimer (see
// qt/frame_timer.h).
class FrameTimer {
 public:
  virtual ~FrameTimer() = default;
  virtual void SetInterval(int milliseconds) = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool Enabled() const = 0;
};

class AnimatedImage : public Drawable {
 public:
  using Event = std::function<void(const AnimatedImage& sender)>;

  // How long a frame is shown unless its format says otherwise.
  static constexpr std::uint32_t kDefaultInterval = 200;

  AnimatedImage();
  ~AnimatedImage() override;
  AnimatedImage(const AnimatedImage&) = delete;
  AnimatedImage& operator=(const AnimatedImage&) = delete;

  // The image shown: the current frame's copy, or the picture loaded.
  Image& picture() { return picture_; }
  const Image& picture() const { return picture_; }

  // Drawable: draws Picture (see StretchNearest), then calls OnAfterDraw.
  std::string ClassName() const override { return "AnimatedImage"; }
  bool empty() const override { return picture_.empty(); }
  int width() const override { return picture_.width(); }
  int height() const override { return picture_.height(); }
  void Draw(Canvas& canvas, const Rect& rect) const override;
  // Shows a copy of `source`; the frames stay.
  void Assign(const Image& source) override;

  // Reads the stream at its position with `codec`: image ImageIndex into
  // Picture, or with LoadAllImages every image of the stream as frames
  // appended to those held, then shows frame 1. A stream of one image is read
  // normally and clears LoadAllImages. Animate is paused meanwhile and
  // restored afterwards, also after a failure. Progress of a plain load goes
  // to OnProgress (frames are read without).
  void LoadFromStream(Stream& stream, const Codec& codec);
  // LoadFromStream on the file, with the codec of its extension.
  void LoadFromFile(const std::string& file_name);

  // Frames (numbered from 1).
  int frame_count() const { return static_cast<int>(frames_.size()); }
  // -1 until a frame is shown.
  int CurrentFrame() const { return current_frame_; }
  // Shows frame n (its picture and interval, then OnChange); ImageError
  // "Frame %d does not exist" when n is outside 1..FrameCount. Setting the
  // current number does nothing.
  void SetCurrentFrame(int n);
  bool Animate() const { return animate_; }
  void SetAnimate(bool value);
  bool load_all_images() const { return load_all_images_; }
  void set_load_all_images(bool value) { load_all_images_ = value; }
  std::uint32_t image_index() const { return image_index_; }
  void set_image_index(std::uint32_t value) { image_index_ = value; }
  // The interval of the frame shown, in milliseconds.
  std::uint32_t animation_interval() const { return animation_interval_; }
  void set_animation_interval(std::uint32_t value) { animation_interval_ = value; }
  // Installs the timer that drives animation (owned from then on). Without
  // one, Animate is only remembered.
  void SetFrameTimer(std::unique_ptr<FrameTimer> timer);
  // Advances to the next frame (from the last to the first) as one timer
  // tick does; the timer runs again afterwards, also after a failure.
  void FrameTimerTick();

  // Callbacks, all optional: progress of a load (sender: Picture), a change
  // of the frame shown, and the end of every Draw.
  void set_on_progress(ProgressEvent on_progress) { on_progress_ = std::move(on_progress); }
  void set_on_change(Event on_change) { on_change_ = std::move(on_change); }
  void set_on_after_draw(Event on_after_draw) { on_after_draw_ = std::move(on_after_draw); }

 private:
  struct Frame {
    Image picture;
    std::uint32_t interval = kDefaultInterval;
  };

  Image picture_;
  std::vector<std::unique_ptr<Frame>> frames_;
  int current_frame_ = -1;
  std::uint32_t image_index_ = 1;
  bool load_all_images_ = false;
  std::uint32_t animation_interval_ = kDefaultInterval;
  bool animate_ = false;
  std::unique_ptr<FrameTimer> frame_timer_;
  ProgressEvent on_progress_;
  Event on_change_;
  Event on_after_draw_;
};

}  // namespace corvelle
