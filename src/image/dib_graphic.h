// Image: the one in-memory picture of the system, a device-independent
// bitmap in plain memory with a pixel format, an optional palette, a
// resolution and a drawing surface. Every codec class derives from it.
//
// Layout: rows are stored bottom-up, each padded to a multiple of four bytes
// (RowBytes); row 0 of every operation is the top row. Resolution is held in
// the header as pixels per metre and shown in dots per inch.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "image/errors.h"
#include "image/image_format.h"
#include "image/progress.h"

namespace corvelle {

class Stream;
class Image;

struct BitmapInfoHeader {
  std::uint32_t size = 0;  // 40
  std::int32_t width = 0;
  std::int32_t height = 0;  // positive: rows stored bottom-up
  std::uint16_t planes = 0;
  std::uint16_t bit_count = 0;
  std::uint32_t compression = 0;
  std::uint32_t size_image = 0;
  std::int32_t x_pels_per_meter = 0;
  std::int32_t y_pels_per_meter = 0;
  std::uint32_t clr_used = 0;
  std::uint32_t clr_important = 0;
};
static_assert(sizeof(BitmapInfoHeader) == 40);

struct RgbQuad {
  std::uint8_t blue = 0;
  std::uint8_t green = 0;
  std::uint8_t red = 0;
  std::uint8_t reserved = 0;
};

// The 40-byte header followed by a 256-entry colour table (blue, green, red, 0).
struct BitmapInfo {
  BitmapInfoHeader header;
  RgbQuad colors[256];
};

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// Anything that can be drawn onto a canvas and copied between pictures.
class Drawable {
 public:
  virtual ~Drawable() = default;
  virtual std::string ClassName() const = 0;
  virtual bool Empty() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // Renders the whole picture into `rect` of the canvas's image.
  virtual void Draw(class Canvas& canvas, const Rect& rect) const = 0;
};

// The drawing surface of one image: whatever is drawn lands in its pixels.
class Canvas {
 public:
  explicit Canvas(Image& target) : target_(target) {}
  Image& Target() const { return target_; }
  // Draws `picture` at its own size with its top-left corner at (x, y),
  // clipped to the target; nothing happens for an empty picture.
  void Draw(int x, int y, const Drawable& picture);

 private:
  Image& target_;
};

// Finds the nearest palette entry for a colour, with a direct-mapped cache.
class PaletteMatcher {
 public:
  static constexpr int kCacheSlots = 1020;
  // Reads `palette` where it lies, so it must outlive the converter.
  explicit PaletteMatcher(const Palette& palette);
  explicit PaletteMatcher(Palette&&) = delete;
  std::int16_t Lookup(ColourRGB colour);
  std::uint32_t Hits() const { return hits_; }
  std::uint32_t Misses() const { return misses_; }

 private:
  struct Slot {
    ColourRGB colour = 0;
    std::int16_t index = -1;
  };
  const Palette& palette_;
  Slot cache_[kCacheSlots];
  std::uint32_t hits_ = 0;
  std::uint32_t misses_ = 0;
};

// Drives frame animation; the Qt side implements it with a QTimer.
class FrameTimer {
 public:
  virtual ~FrameTimer() = default;
  virtual void SetInterval(int milliseconds) = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool Enabled() const = 0;
};

class Image : public Drawable {
 public:
  Image();
  ~Image() override;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  std::string ClassName() const override { return "TDibGraphic"; }

  // Replaces the image by a new one. `palette` null means the format's
  // default palette; a resolution of 0 takes the screen's. Fails with
  // ImageError "Internal error: Invalid image format" or the resource
  // error "Out of resources" (sizes <= 0, or memory that cannot be had);
  // after a failure the image is empty. Only the palette's counted entries
  // are taken (at most 256); the others stay zero and read as black. The
  // new pixels are all zero: index 0, or black.
  virtual void NewImage(int width, int height, ImageFormat format, const Palette* palette,
                        std::uint16_t xdpi, std::uint16_t ydpi);
  // Releases everything; may be called any number of times.
  void FreeImage();

  bool Empty() const override;
  int Width() const override;
  int Height() const override;
  // Both always fail: "Dimensions must be change with the NewImage method".
  void SetWidth(int value);
  void SetHeight(int value);

  ImageFormat Format() const { return format_; }
  int RowBytes() const { return row_bytes_; }
  std::uint8_t* Bits() { return bits_; }
  const std::uint8_t* Bits() const { return bits_; }
  std::uint8_t* ScanLine(int y);
  const std::uint8_t* ScanLine(int y) const;
  const Palette& GetPalette() const { return palette_; }
  const BitmapInfo& GetBitmapInfo() const { return bitmap_info_; }

  std::uint8_t GetPixelIndex(int x, int y) const;
  void SetPixelIndex(int x, int y, std::uint8_t index);
  ColourRGB GetPixelColor(int x, int y) const;
  void SetPixelColor(int x, int y, ColourRGB colour);
  void Fill(ColourRGB colour);

  int XDpi() const;
  int YDpi() const;
  void SetXDpi(std::uint16_t dpi);
  void SetYDpi(std::uint16_t dpi);

  // The colour matcher of a palette image (null for Rgb24 or an empty image).
  PaletteMatcher* ColourMatcher() { return matcher_.get(); }

  // Drawing surface bound to the image's pixels (null while empty).
  Canvas* GetCanvas() { return canvas_.get(); }
  // Stretches the whole image into `rect` of the canvas's image (see
  // StretchNearest), then calls OnAfterDraw.
  void Draw(Canvas& canvas, const Rect& rect) const override;

  // Copies another picture into this one (null empties this image); a
  // Image source gives size, format, palette, resolution (through whole
  // dots per inch; a source's 0 dpi stays 0, one beyond 65535 dpi becomes
  // 0), AnimationInterval and pixels, nothing else. Any other picture is
  // drawn onto a black Rgb24 image of its size. Assigning an image to itself
  // changes nothing.
  virtual void Assign(const Drawable* source);
  // "Cannot assign a TDibGraphic to a %s" for targets that are no Image.
  virtual void AssignTo(Drawable& dest) const;

  // Streams and files; the reader and writer are those of the object's class.
  // LoadFromStream reads image ImageIndex, or with LoadAllImages every image
  // of the stream as frames appended to those held (a stream of one image
  // is read normally and clears LoadAllImages). Animate is paused meanwhile
  // and restored afterwards, also after a failure.
  virtual void LoadFromStream(Stream& stream);
  virtual void SaveToStream(Stream& stream) const;
  void LoadFromFile(const std::string& file_name);
  void SaveToFile(const std::string& file_name) const;
  virtual bool CanLoadFromStream(Stream& stream) const;
  virtual int GetImageCount(Stream& stream) const;
  virtual void LoadImageFromStream(Stream& stream, int image_index);
  virtual void AppendToStream(Stream& stream) const;

  // Frames of a multi-image stream (numbered from 1).
  int FrameCount() const;
  int CurrentFrame() const { return current_frame_; }
  // Shows frame n (Assign, then OnChange); "Frame %d does not exist" when
  // n is outside 1..FrameCount. Setting the current number does nothing.
  void SetCurrentFrame(int n);
  bool Animate() const { return animate_; }
  void SetAnimate(bool value);
  bool LoadAllImages() const { return load_all_images_; }
  void SetLoadAllImages(bool value) { load_all_images_ = value; }
  std::uint32_t ImageIndex() const { return image_index_; }
  void SetImageIndex(std::uint32_t value) { image_index_ = value; }
  std::uint32_t AnimationInterval() const { return animation_interval_; }
  void SetAnimationInterval(std::uint32_t value) { animation_interval_ = value; }
  // Installs the timer that drives animation (the image owns it). Without
  // one, Animate is only remembered; see qt_frame_timer.h.
  void SetFrameTimer(std::unique_ptr<FrameTimer> timer);
  // Advances the frame as one timer tick does.
  void FrameTimerTick();

  ProgressEvent OnProgress;
  std::function<void(const Image& sender)> OnAfterDraw;
  // Called when the picture changed (CurrentFrame); optional.
  std::function<void(const Image& sender)> OnChange;

 protected:
  // A new empty object of this object's own class (frames are of the
  // holder's class).
  virtual std::unique_ptr<Image> CreateSameClass() const;

 private:
  friend void StretchNearest(const Image& source, Image& dest, const Rect& rect);

  using PixelReader = std::uint32_t (*)(const std::uint8_t* row, int x);
  using PixelWriter = void (*)(std::uint8_t* row, int x, std::uint32_t value);
  struct FreeMemory {
    void operator()(std::uint8_t* memory) const noexcept { std::free(memory); }
  };

  // The colour of palette entry `index` (black past the entry count).
  ColourRGB PaletteColour(std::uint32_t index) const;

  std::uint8_t* bits_ = nullptr;
  // Zeroed on allocation (calloc), so a new image is black or index 0.
  std::unique_ptr<std::uint8_t, FreeMemory> memory_;
  ImageFormat format_ = ImageFormat::Mono1;
  BitmapInfo bitmap_info_{};
  Palette palette_{};
  int row_bytes_ = 0;
  std::unique_ptr<Canvas> canvas_;
  std::uint32_t image_index_ = 1;
  bool load_all_images_ = false;
  std::vector<std::unique_ptr<Image>> frames_;
  std::uint32_t animation_interval_ = 200;
  bool animate_ = false;
  std::unique_ptr<FrameTimer> frame_timer_;
  int current_frame_ = -1;
  PixelReader read_pixel_ = nullptr;
  PixelWriter write_pixel_ = nullptr;
  std::unique_ptr<PaletteMatcher> matcher_;
};

// Exchanges the first and third byte of every whole 3-byte group.
void SwapRedBlue(std::uint8_t* row, int byte_count);

// Nearest-pixel stretch of the whole of `source` into `rect` of `dest`,
// clipped to `dest`: target pixel i takes source pixel floor(i * S / D). Same
// format and palette copy pixel values; otherwise colours are converted
// (palette targets take the nearest entry). An empty or inverted rectangle
// draws nothing.
void StretchNearest(const Image& source, Image& dest, const Rect& rect);

}  // namespace corvelle
