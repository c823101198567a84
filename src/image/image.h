// Image: the in-memory picture of the image library, a device-independent
// bitmap in plain memory with a pixel format, an optional palette and a
// resolution. It is only the pixel store: drawing and copying are in
// image/draw.h, reading and writing files in image/codec.h and
// image/registry.h, frames and animation in image/animated_image.h.
//
// Layout: rows are stored bottom-up, each padded to a multiple of four bytes
// (RowBytes); row 0 of every operation is the top row. The resolution is held
// in the header as pixels per metre and shown in dots per inch.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "image/errors.h"
#include "image/image_format.h"
#include "image/palette_matcher.h"

namespace corvelle {

struct Rect;

// The 40-byte header of a device-independent bitmap, as BMP files hold it.
struct BitmapInfoHeader {
  std::uint32_t size = 0;  // 40
  std::int32_t width = 0;
  std::int32_t height = 0;  // positive: rows stored bottom-up
  std::uint16_t planes = 0;
  std::uint16_t bit_count = 0;
  std::uint32_t compression = 0;
  std::uint32_t size_image = 0;
  std::int32_t x_pixels_per_metre = 0;
  std::int32_t y_pixels_per_metre = 0;
  std::uint32_t colours_used = 0;
  std::uint32_t colours_important = 0;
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
  RgbQuad colours[256];
};

class Image {
 public:
  Image() = default;
  ~Image() = default;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  // What NewImage leaves in the pixel memory: all zero (index 0, or black),
  // or whatever it held, for a caller that writes every byte of every row
  // itself, the padding included.
  enum class Contents { kZeroed, kUnspecified };

  // Replaces the image by a new one. `palette` null means the format's
  // default palette; a resolution of 0 takes the screen's. Fails with
  // ImageError "Internal error: Invalid image format" or "Out of resources"
  // (sizes <= 0, or memory that cannot be had); after a failure the image
  // is empty. Only the palette's counted entries are taken (at most 256);
  // the others stay zero and read as black. The new pixels are all zero
  // unless `contents` says otherwise. The pixel memory of the image it
  // replaces is used again when it is large enough, so that an image that
  // takes picture after picture does not ask for fresh memory each time.
  void NewImage(int width, int height, ImageFormat format, const Palette* palette,
                std::uint16_t xdpi, std::uint16_t ydpi, Contents contents = Contents::kZeroed);
  // Releases the pixels and their memory; may be called any number of
  // times. The format and row size stay as they were.
  void FreeImage();

  bool empty() const { return bits_ == nullptr; }
  int width() const { return bitmap_info_.header.width; }
  int height() const { return bitmap_info_.header.height; }
  // Both always fail with ImageError "Dimensions must be change with the
  // NewImage method": the size changes only with the pixels.
  void SetWidth(int value);
  void SetHeight(int value);

  ImageFormat format() const { return format_; }
  int row_bytes() const { return row_bytes_; }
  // The pixel memory, bottom row first (null while empty).
  std::uint8_t* Bits() { return bits_; }
  const std::uint8_t* Bits() const { return bits_; }
  // Row y, counted from the top; y must lie in 0 .. height() - 1.
  std::uint8_t* ScanLine(int y);
  const std::uint8_t* ScanLine(int y) const;
  const Palette& palette() const { return palette_; }
  const BitmapInfo& bitmap_info() const { return bitmap_info_; }

  // Pixel access; coordinates must lie inside the image. The index calls
  // fail with ImageError "The image does not have a palette" on Rgb24.
  std::uint8_t GetPixelIndex(int x, int y) const;
  void SetPixelIndex(int x, int y, std::uint8_t index);
  ColourRGB GetPixelColour(int x, int y) const;
  // A palette image takes the nearest palette entry (see PaletteMatcher).
  void SetPixelColour(int x, int y, ColourRGB colour);
  // Every pixel the colour (the nearest entry for a palette image), and
  // every row's padding as the top row's; nothing for an empty image.
  void Fill(ColourRGB colour);

  // Resolution in whole dots per inch (see image/resolution.h).
  int XDpi() const;
  int YDpi() const;
  void SetXDpi(std::uint16_t dpi);
  void SetYDpi(std::uint16_t dpi);

  // The colour matcher of a palette image (null for Rgb24 or an empty image).
  PaletteMatcher* ColourMatcher() { return matcher_.get(); }

 private:
  // The drawing loop reads and writes pixels with the image's own routines.
  friend class NearestStretch;

  using PixelReader = std::uint32_t (*)(const std::uint8_t* row, int x);
  using PixelWriter = void (*)(std::uint8_t* row, int x, std::uint32_t value);
  struct FreeMemory {
    void operator()(std::uint8_t* memory) const noexcept { std::free(memory); }
  };

  // The steps of NewImage: the header and its colours, the pixel memory
  // (reused when large enough), the pixel routines of the depth, the palette.
  void FillBitmapInfo(int width, int height, int bits, std::int64_t image_bytes,
                      const Palette& palette, int colours);
  void TakeMemory(std::size_t bytes, Contents contents);
  void ChoosePixelRoutines(int bits);
  void TakePalette(const Palette& palette, int colours);

  // The colour of palette entry `index` (black past the entry count).
  ColourRGB PaletteColour(std::uint32_t index) const;

  std::uint8_t* bits_ = nullptr;
  // Holds `capacity_` bytes, of which the pixels take the first ones.
  std::unique_ptr<std::uint8_t, FreeMemory> memory_;
  std::size_t capacity_ = 0;
  ImageFormat format_ = ImageFormat::kMono1;
  BitmapInfo bitmap_info_{};
  Palette palette_{0, 0, {}};
  int row_bytes_ = 0;
  PixelReader read_pixel_ = nullptr;
  PixelWriter write_pixel_ = nullptr;
  std::unique_ptr<PaletteMatcher> matcher_;
};

// Exchanges the first and third byte of every whole 3-byte group: turns a row
// of red, green, blue into the stored blue, green, red, and back.
void SwapRedBlue(std::uint8_t* row, int byte_count);

}  // namespace corvelle
