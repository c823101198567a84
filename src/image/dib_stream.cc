// Streams, files and frames of TDibGraphic. The reader and writer are those
// of the object's own class; TDibGraphic itself reads and writes nothing.
#include "image/dib_graphic.h"

#include "image/stream.h"

namespace corvelle {
namespace {

// Sets Animate back to its value from before a load, also when the load fails.
class AnimateRestorer {
 public:
  explicit AnimateRestorer(TDibGraphic& image) : image_(image), was_(image.Animate()) {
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
  TDibGraphic& image_;
  bool was_;
};

}  // namespace

void TDibGraphic::LoadFromStream(Stream& stream) {
  AnimateRestorer restore(*this);
  std::int64_t start = 0;
  int count = 1;
  if (load_all_images_) {
    start = stream.Position();
    count = GetImageCount(stream);
    if (count == 1) {
      load_all_images_ = false;
      stream.SetPosition(start);
    }
  }
  if (load_all_images_) {
    for (int i = 1; i <= count; ++i) {
      std::unique_ptr<TDibGraphic> frame = CreateSameClass();
      stream.SetPosition(start);
      frame->LoadImageFromStream(stream, i);
      frames_.push_back(std::move(frame));
    }
    SetCurrentFrame(1);
  } else {
    LoadImageFromStream(stream, static_cast<int>(image_index_));
  }
}

void TDibGraphic::SaveToStream(Stream&) const {}

void TDibGraphic::LoadFromFile(const std::string& file_name) {
  FileStream stream(file_name, FileStream::Mode::kOpenRead);
  LoadFromStream(stream);
}

void TDibGraphic::SaveToFile(const std::string& file_name) const {
  FileStream stream(file_name, FileStream::Mode::kCreate);
  SaveToStream(stream);
}

bool TDibGraphic::CanLoadFromStream(Stream&) const { return false; }

int TDibGraphic::GetImageCount(Stream&) const { return 1; }

void TDibGraphic::LoadImageFromStream(Stream&, int) {}

void TDibGraphic::AppendToStream(Stream&) const {
  throw EVavoravaError("The " + ClassName() + " format does not support multiple images");
}

std::unique_ptr<TDibGraphic> TDibGraphic::CreateSameClass() const {
  return std::make_unique<TDibGraphic>();
}

// ---------------------------------------------------------------------------
// Frames

int TDibGraphic::FrameCount() const { return static_cast<int>(frames_.size()); }

void TDibGraphic::SetCurrentFrame(int n) {
  if (n == current_frame_) return;
  if (n < 1 || n > FrameCount())
    throw EVavoravaError("Frame " + std::to_string(n) + " does not exist");
  Assign(frames_[static_cast<std::size_t>(n) - 1].get());
  if (OnChange) OnChange(*this);
  current_frame_ = n;
}

void TDibGraphic::SetAnimate(bool value) {
  animate_ = value;
  if (!frame_timer_) return;
  if (value && !frames_.empty()) {
    frame_timer_->SetInterval(static_cast<int>(animation_interval_));
    frame_timer_->SetEnabled(true);
  } else {
    frame_timer_->SetEnabled(false);
  }
}

void TDibGraphic::SetFrameTimer(std::unique_ptr<FrameTimer> timer) {
  if (frame_timer_) frame_timer_->SetEnabled(false);
  frame_timer_ = std::move(timer);
  if (frame_timer_) SetAnimate(animate_);
}

void TDibGraphic::FrameTimerTick() {
  if (frames_.empty()) return;
  // The timer runs again after the step, also when the step fails.
  struct Rearm {
    TDibGraphic& image;
    ~Rearm() {
      if (!image.frame_timer_) return;
      image.frame_timer_->SetInterval(static_cast<int>(image.animation_interval_));
      image.frame_timer_->SetEnabled(true);
    }
  } rearm{*this};
  if (frame_timer_) frame_timer_->SetEnabled(false);
  SetCurrentFrame(current_frame_ == FrameCount() ? 1 : current_frame_ + 1);
}

}  // namespace corvelle
