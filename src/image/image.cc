// Image's pixel container: allocation, release, rows, pixels, Fill and
// resolution.
#include "image/image.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "image/pixel_access.h"
#include "image/resolution.h"
#include "platform/system.h"

namespace corvelle {
namespace {

// The largest pixel memory an image may have: every offset into it then fits
// the 32-bit header fields and int arithmetic.
constexpr std::int64_t kMaxImageBytes = INT32_MAX;

// Raised for sizes of zero or below, for pixel memory beyond kMaxImageBytes and for memory that
// cannot be had.
[[noreturn]] void OutOfResources() { throw ImageError("Out of resources"); }

[[noreturn]] void NoPalette() { throw ImageError("The image does not have a palette"); }

}  // namespace

// Builds in order the header, the resolution, the pixel memory, the pixel routines and the
// palette; any failure on the way frees everything, leaving the image empty.
void Image::NewImage(int width, int height, ImageFormat format, const Palette* palette,
                     std::uint16_t xdpi, std::uint16_t ydpi, Contents contents) {
  // Copy the given palette first: it may be this image's own, which is
  // released below.
  Palette source_palette{};
  if (palette) source_palette = *palette;

  // The pixel memory stays for reuse; everything else goes.
  matcher_.reset();
  // From here empty() is true until TakeMemory sets the pointer again, while memory_ keeps the old
  // block for reuse.
  bits_ = nullptr;
  bitmap_info_ = BitmapInfo{};
  try {
    if (!IsValidFormat(format)) throw ImageError("Internal error: Invalid image format");
    format_ = format;
    // DefaultPalette fails with Error when the defaults are not built; the catch below then
    // empties the image and passes that error on.
    if (!palette && HasPalette(format)) source_palette = DefaultPalette(format);
    const int bits = BitsPerPixel(format);
    // The record has room for 256 entries; a larger count would read past it.
    const int colours = std::min<int>(source_palette.count, 256);

    if (width <= 0 || height <= 0) OutOfResources();
    // Row size rounded up to whole 32-bit words: width 3 at 24 bits gives (72 + 31) / 32 * 4 = 12
    // bytes, 9 of pixels and 3 of padding.
    const std::int64_t row_bytes = (std::int64_t(width) * bits + 31) / 32 * 4;
    // Checked before multiplying, so that no product can overflow.
    if (row_bytes > kMaxImageBytes / height) OutOfResources();
    // Height is at least 1 here and row_bytes at most kMaxImageBytes / height, so the product fits
    // INT32_MAX and so does the cast below.
    const std::int64_t image_bytes = row_bytes * height;
    row_bytes_ = static_cast<int>(row_bytes);

    FillBitmapInfo(width, height, bits, image_bytes, source_palette, colours);
    SetXDpi(xdpi != 0 ? xdpi : static_cast<std::uint16_t>(ScreenDpi()));
    SetYDpi(ydpi != 0 ? ydpi : static_cast<std::uint16_t>(ScreenDpi()));
    TakeMemory(static_cast<std::size_t>(image_bytes), contents);
    ChoosePixelRoutines(bits);
    TakePalette(source_palette, colours);
  } catch (const std::bad_alloc&) {
    // Only std::bad_alloc becomes "Out of resources"; every other error is rethrown unchanged
    // after the same cleanup.
    FreeImage();
    OutOfResources();
  } catch (...) {
    FreeImage();
    throw;
  }
}

// Table entries past `colours` keep the zeros NewImage left by resetting bitmap_info_; Rgb24 gets
// no table and 0 colours used.
void Image::FillBitmapInfo(int width, int height, int bits, std::int64_t image_bytes,
                           const Palette& palette, int colours) {
  BitmapInfoHeader& h = bitmap_info_.header;
  h.size = sizeof(BitmapInfoHeader);
  h.width = width;
  h.height = height;
  h.planes = 1;
  h.bit_count = static_cast<std::uint16_t>(bits);
  h.compression = 0;
  h.size_image = static_cast<std::uint32_t>(image_bytes);
  h.colours_important = 0;
  if (format_ == ImageFormat::kRgb24) {
    h.colours_used = 0;
    return;
  }
  h.colours_used = static_cast<std::uint32_t>(colours);
  for (int i = 0; i < colours; ++i) {
    const PaletteEntry& e = palette.entries[i];
    bitmap_info_.colours[i] = RgbQuad{e.blue, e.green, e.red, 0};
  }
}

// A large enough block is kept, kZeroed clearing only its first `bytes`; otherwise the old block
// is freed before the new one is asked for, and a failed allocation leaves memory_ null and
// capacity_ 0.
void Image::TakeMemory(std::size_t bytes, Contents contents) {
  if (memory_ && capacity_ >= bytes) {
    if (contents == Contents::kZeroed) std::memset(memory_.get(), 0, bytes);
  } else {
    memory_.reset();
    capacity_ = 0;
    // Fresh memory from calloc comes zeroed from the system without a pass
    // over it.
    memory_.reset(static_cast<std::uint8_t*>(contents == Contents::kZeroed ? std::calloc(bytes, 1)
                                                                           : std::malloc(bytes)));
    if (!memory_) OutOfResources();
    capacity_ = bytes;
  }
  bits_ = memory_.get();
}

void Image::ChoosePixelRoutines(int bits) {
  switch (bits) {
    case 1:
      read_pixel_ = pixels::ReadMono;
      write_pixel_ = pixels::WriteMono;
      break;
    case 4:
      read_pixel_ = pixels::ReadNibble;
      write_pixel_ = pixels::WriteNibble;
      break;
    case 8:
      read_pixel_ = pixels::ReadByte;
      write_pixel_ = pixels::WriteByte;
      break;
    default:
      read_pixel_ = pixels::ReadRgb;
      write_pixel_ = pixels::WriteRgb;
      break;
  }
}

// The matcher reads palette_ by reference, so it is made only after palette_ holds its final
// entries; NewImage dropped the old matcher before this overwrite. Rgb24 gets version 0, count 0
// and no matcher.
void Image::TakePalette(const Palette& palette, int colours) {
  palette_ = Palette{};
  palette_.version = 0;
  if (format_ == ImageFormat::kRgb24) return;
  // Only the counted entries are taken: those past the count stay zero, so
  // an index beyond the count reads as black.
  palette_.version = 0x300;
  palette_.count = static_cast<std::uint16_t>(colours);
  std::copy_n(palette.entries.begin(), colours, palette_.entries.begin());
  matcher_ = std::make_unique<PaletteMatcher>(palette_);
}

// The palette and pixel routines also stay; only the memory, header and matcher go.
void Image::FreeImage() {
  matcher_.reset();
  memory_.reset();
  capacity_ = 0;
  bits_ = nullptr;
  bitmap_info_ = BitmapInfo{};
}

void Image::SetWidth(int) {
  throw ImageError("Dimensions must be change with the NewImage method");
}

void Image::SetHeight(int) {
  throw ImageError("Dimensions must be change with the NewImage method");
}

// ---------------------------------------------------------------------------
// Rows and pixels

std::uint8_t* Image::ScanLine(int y) {
  // Bottom-up storage: with height 4, row 0 is stored row 3 at offset 3 * row_bytes_, computed in
  // ptrdiff_t.
  return bits_ + static_cast<std::ptrdiff_t>(height() - 1 - y) * row_bytes_;
}

const std::uint8_t* Image::ScanLine(int y) const {
  return bits_ + static_cast<std::ptrdiff_t>(height() - 1 - y) * row_bytes_;
}

ColourRGB Image::PaletteColour(std::uint32_t index) const {
  // The mask keeps the index inside the 256 entries; entries past the count are zero and give
  // black.
  const PaletteEntry& e = palette_.entries[index & 0xFF];
  return MakeColour(e.red, e.green, e.blue);
}

std::uint8_t Image::GetPixelIndex(int x, int y) const {
  if (format_ == ImageFormat::kRgb24) NoPalette();
  return static_cast<std::uint8_t>(read_pixel_(ScanLine(y), x));
}

void Image::SetPixelIndex(int x, int y, std::uint8_t index) {
  if (format_ == ImageFormat::kRgb24) NoPalette();
  write_pixel_(ScanLine(y), x, index);
}

ColourRGB Image::GetPixelColour(int x, int y) const {
  std::uint32_t value = read_pixel_(ScanLine(y), x);
  // For Rgb24 the value read is the colour itself; otherwise it is a palette index.
  return format_ == ImageFormat::kRgb24 ? value : PaletteColour(value);
}

void Image::SetPixelColour(int x, int y, ColourRGB colour) {
  if (format_ == ImageFormat::kRgb24)
    write_pixel_(ScanLine(y), x, colour);
  else
    write_pixel_(ScanLine(y), x, static_cast<std::uint32_t>(matcher_->Lookup(colour)));
}

// Only the top row goes pixel by pixel through SetPixelColour; lower rows are byte copies of it,
// padding included: 100 by 50 takes 100 colour writes and 49 row copies.
void Image::Fill(ColourRGB colour) {
  if (empty()) return;
  const int w = width(), h = height();
  for (int x = 0; x < w; ++x) SetPixelColour(x, 0, colour);
  const std::uint8_t* top = ScanLine(0);
  for (int y = 1; y < h; ++y) std::memcpy(ScanLine(y), top, static_cast<std::size_t>(row_bytes_));
}

// ---------------------------------------------------------------------------
// Resolution

int Image::XDpi() const {
  // The header keeps pixels per metre; this converts it back to dots per inch.
  return static_cast<int>(PixelsPerMetreToDpi(bitmap_info_.header.x_pixels_per_metre));
}

int Image::YDpi() const {
  return static_cast<int>(PixelsPerMetreToDpi(bitmap_info_.header.y_pixels_per_metre));
}

void Image::SetXDpi(std::uint16_t dpi) {
  bitmap_info_.header.x_pixels_per_metre = static_cast<std::int32_t>(DpiToPixelsPerMetre(dpi));
}

void Image::SetYDpi(std::uint16_t dpi) {
  bitmap_info_.header.y_pixels_per_metre = static_cast<std::int32_t>(DpiToPixelsPerMetre(dpi));
}

void SwapRedBlue(std::uint8_t* row, int byte_count) {
  // Only whole groups are swapped: for 10 bytes, groups is 3 and byte 9 stays as it was.
  for (int i = 0, groups = byte_count / 3; i < groups; ++i) std::swap(row[3 * i], row[3 * i + 2]);
}

}  // namespace corvelle
