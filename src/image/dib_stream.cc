// Streams, files and frames of Image. The reader and writer are those
// of the object's own class; Image itself reads and writes nothing.
#include "image/dib_graphic.h"

#include "image/stream.h"

namespace corvelle {
namespace {

// Sets Animate back to its value from before a load, also when the load fails.
class AnimateRestorer {
 public:
  // Remembers Animate and pauses it, so the timer cannot change frames while new frames are being
  // loaded.
  explicit AnimateRestorer(Image& image) : image_(image), was_(image.Animate()) {
    image_.SetAnimate(false);
  }
  // SetAnimate may reach the timer and throw. Throwing from a destructor while a load's exception
  // unwinds would call std::terminate, so every error here is dropped.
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
  Image& image_;
  bool was_;
};

}  // namespace

// With LoadAllImages, every frame is read from the same start position with its own index (a
// stream of three images gives frames 1, 2 and 3, each re-read from start). The frames are added
// after those already held, and frame 1 is then shown.
void Image::LoadFromStream(Stream& stream) {
  AnimateRestorer restore(*this);
  std::int64_t start = 0;
  int count = 1;
  if (load_all_images_) {
    start = stream.Position();
    count = GetImageCount(stream);
    // GetImageCount may have moved the stream, so the position goes back to start before the
    // single image is read the normal way.
    if (count == 1) {
      load_all_images_ = false;
      stream.SetPosition(start);
    }
  }
  if (load_all_images_) {
    for (int i = 1; i <= count; ++i) {
      std::unique_ptr<Image> frame = CreateSameClass();
      stream.SetPosition(start);
      frame->LoadImageFromStream(stream, i);
      frames_.push_back(std::move(frame));
    }
    SetCurrentFrame(1);
  } else {
    LoadImageFromStream(stream, static_cast<int>(image_index_));
  }
}

void Image::SaveToStream(Stream&) const {}

void Image::LoadFromFile(const std::string& file_name) {
  FileStream stream(file_name, FileStream::Mode::kOpenRead);
  LoadFromStream(stream);
}

void Image::SaveToFile(const std::string& file_name) const {
  FileStream stream(file_name, FileStream::Mode::kCreate);
  SaveToStream(stream);
}

bool Image::CanLoadFromStream(Stream&) const { return false; }

int Image::GetImageCount(Stream&) const { return 1; }

void Image::LoadImageFromStream(Stream&, int) {}

void Image::AppendToStream(Stream&) const {
  throw ImageError("The " + ClassName() + " format does not support multiple images");
}

std::unique_ptr<Image> Image::CreateSameClass() const {
  return std::make_unique<Image>();
}

// ---------------------------------------------------------------------------
// Frames

int Image::FrameCount() const { return static_cast<int>(frames_.size()); }

// Assign runs before current_frame_ changes, so a failing Assign leaves the old number in place.
// OnChange therefore still sees the old CurrentFrame.
void Image::SetCurrentFrame(int n) {
  if (n == current_frame_) return;
  if (n < 1 || n > FrameCount())
    throw ImageError("Frame " + std::to_string(n) + " does not exist");
  Assign(frames_[static_cast<std::size_t>(n) - 1].get());
  if (OnChange) OnChange(*this);
  current_frame_ = n;
}

// The value is kept even without a timer, so SetFrameTimer can apply it later. The timer runs only
// while there are frames.
void Image::SetAnimate(bool value) {
  animate_ = value;
  if (!frame_timer_) return;
  if (value && !frames_.empty()) {
    frame_timer_->SetInterval(static_cast<int>(animation_interval_));
    frame_timer_->SetEnabled(true);
  } else {
    frame_timer_->SetEnabled(false);
  }
}

// The old timer is stopped before it is destroyed. The new one takes on the remembered Animate
// state.
void Image::SetFrameTimer(std::unique_ptr<FrameTimer> timer) {
  if (frame_timer_) frame_timer_->SetEnabled(false);
  frame_timer_ = std::move(timer);
  if (frame_timer_) SetAnimate(animate_);
}

void Image::FrameTimerTick() {
  if (frames_.empty()) return;
  // The timer runs again after the step, also when the step fails.
  struct Rearm {
    Image& image;
    ~Rearm() {
      if (!image.frame_timer_) return;
      image.frame_timer_->SetInterval(static_cast<int>(image.animation_interval_));
      image.frame_timer_->SetEnabled(true);
    }
  } rearm{*this};
  if (frame_timer_) frame_timer_->SetEnabled(false);
  // The frame number wraps after the last frame: with 3 frames, frame 3 is followed by frame 1.
  SetCurrentFrame(current_frame_ == FrameCount() ? 1 : current_frame_ + 1);
}

}  // namespace corvelle
