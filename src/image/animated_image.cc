/*
 * Loads pictures into an AnimatedImage and steps through its frames. A load either reads one image
 * into the picture shown or, with LoadAllImages, reads every image of the stream as a frame and
 * shows the first. A restorer pauses the animation for the whole load. Showing a frame copies its
 * picture into the one drawn and takes its interval. Timer ticks walk the frames in a loop and
 * rearm the timer after each step.
 */
#include "image/animated_image.h"

#include "image/errors.h"
#include "image/registry.h"
#include "image/stream.h"

namespace corvelle {
namespace {

// Sets Animate back to its value from before a load, also when the load fails.
class AnimateRestorer {
 public:
  explicit AnimateRestorer(AnimatedImage& image) : image_(image), was_(image.Animate()) {
    // Pausing here means no tick changes the frame shown while the load replaces pictures and
    // frames.
    image_.SetAnimate(false);
  }
  ~AnimateRestorer() {
    try {
      image_.SetAnimate(was_);
    } catch (...) {
      // Restarting the timer must not replace the load's own error.
    }
  }
  AnimateRestorer(const AnimateRestorer&) = delete;
  AnimateRestorer& operator=(const AnimateRestorer&) = delete;

 private:
  AnimatedImage& image_;
  bool was_;
};

}  // namespace

AnimatedImage::AnimatedImage() = default;

AnimatedImage::~AnimatedImage() {
  // The timer goes first: its tick reaches into the frames and the picture.
  if (frame_timer_) frame_timer_->SetEnabled(false);
  frame_timer_.reset();
}

void AnimatedImage::Draw(Canvas& canvas, const Rect& rect) const {
  StretchNearest(picture_, canvas.target(), rect);
  if (on_after_draw_) on_after_draw_(*this);
}

void AnimatedImage::Assign(const Image& source) { corvelle::Assign(picture_, &source); }

void AnimatedImage::LoadFromStream(Stream& stream, const Codec& codec) {
  AnimateRestorer restore(*this);
  std::int64_t start = 0;
  int count = 1;
  if (load_all_images_) {
    start = stream.Position();
    count = codec.ImageCount(stream);
    // Counting may have moved the stream, so it is rewound to where the count began; the plain
    // read below then takes the only image from there.
    if (count == 1) {
      load_all_images_ = false;
      stream.SetPosition(start);
    }
  }
  if (load_all_images_) {
    for (int i = 1; i <= count; ++i) {
      auto frame = std::make_unique<Frame>();
      // Each frame read gets the stream from its start together with the frame's number. A stream
      // of 3 images is therefore rewound 3 times.
      stream.SetPosition(start);
      // A frame whose format reports no interval is shown for kDefaultInterval, 200 ms.
      frame->interval = codec.ReadFrame(stream, i, frame->picture, {}).value_or(kDefaultInterval);
      frames_.push_back(std::move(frame));
    }
    SetCurrentFrame(1);
  } else {
    const std::optional<std::uint32_t> interval =
        codec.ReadFrame(stream, static_cast<int>(image_index_), picture_, on_progress_);
    // Only an interval the codec reports replaces the one held; the base Codec's ReadFrame reports
    // none.
    if (interval) animation_interval_ = *interval;
  }
}

void AnimatedImage::LoadFromFile(const std::string& file_name) {
  const std::shared_ptr<const Codec> codec = CodecForFile(file_name);
  FileStream stream(file_name, FileStream::Mode::kOpenRead);
  LoadFromStream(stream, *codec);
}

void AnimatedImage::SetCurrentFrame(int n) {
  if (n == current_frame_) return;
  if (n < 1 || n > frame_count())
    throw ImageError("Frame " + std::to_string(n) + " does not exist");
  const Frame& frame = *frames_[static_cast<std::size_t>(n) - 1];
  corvelle::Assign(picture_, &frame.picture);
  animation_interval_ = frame.interval;
  // OnChange runs before current_frame_ is updated, so a handler that reads CurrentFrame still
  // sees the previous number.
  if (on_change_) on_change_(*this);
  current_frame_ = n;
}

void AnimatedImage::SetAnimate(bool value) {
  animate_ = value;
  if (!frame_timer_) return;
  // With no frames there is nothing to step through, so the timer stays off even though animate_
  // is set.
  if (value && !frames_.empty()) {
    frame_timer_->SetInterval(static_cast<int>(animation_interval_));
    frame_timer_->SetEnabled(true);
  } else {
    frame_timer_->SetEnabled(false);
  }
}

void AnimatedImage::SetFrameTimer(std::unique_ptr<FrameTimer> timer) {
  if (frame_timer_) frame_timer_->SetEnabled(false);
  frame_timer_ = std::move(timer);
  // The new timer takes on the remembered Animate value and the current frame's interval.
  if (frame_timer_) SetAnimate(animate_);
}

void AnimatedImage::FrameTimerTick() {
  if (frames_.empty()) return;
  // The timer runs again after the step, also when the step fails.
  struct Rearm {
    AnimatedImage& image;
    ~Rearm() {
      if (!image.frame_timer_) return;
      image.frame_timer_->SetInterval(static_cast<int>(image.animation_interval_));
      image.frame_timer_->SetEnabled(true);
    }
  } rearm{*this};
  if (frame_timer_) frame_timer_->SetEnabled(false);
  // The step wraps from the last frame to the first, so with 3 frames the order runs 1, 2, 3, 1.
  // The timer is off during the step, and Rearm restarts it with the interval of the frame now
  // shown.
  SetCurrentFrame(current_frame_ == frame_count() ? 1 : current_frame_ + 1);
}

}  // namespace corvelle
