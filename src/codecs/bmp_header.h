// The headers of a BMP file: the one place that reads them, for reading the
// picture (codecs/bmp_reader.h) and for telling its size and format from the
// header alone, so that both always agree. It takes an optional OS/2
// bitmap-array prefix ("BA" and 12 bytes: the array's first bitmap is read),
// the 14-byte file header and an info header of 12 bytes (OS/2 1.x), 16 to
// 64 bytes (Windows 3.x, OS/2 2.x, and the 52- and 56-byte Windows
// variants) or 108 or 124 bytes (Windows 95 and 98); then the bit masks or
// the palette. It reads no pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "image/errors.h"
#include "image/image_format.h"

namespace corvelle {

class Stream;

// A file that is no BMP the reader can read; the message says why, in a few
// words ("Bit masks overlap"). The codec shows it after "Cannot read bitmap: ".
class BmpFormatError : public ImageError {
 public:
  using ImageError::ImageError;
};

enum class BmpCompression { kNone, kRle8, kRle4, kBitFields };

struct BmpHeader {
  int width = 0;           // > 0
  int height = 0;          // > 0, the number of rows
  bool top_down = false;   // rows stored from the top row down
  int bits_per_pixel = 0;  // 1, 4, 8 or 24; 16 or 32 behind a Windows header
  BmpCompression compression = BmpCompression::kNone;
  // Of the image that reading gives: Mono1, Palette4, Palette8, or Rgb24
  // for 16, 24 and 32 bits.
  ImageFormat format = ImageFormat::kRgb24;
  std::uint32_t header_size = 0;  // of the info header; 12 for OS/2 1.x
  std::uint64_t data_offset = 0;  // of the pixels, from the first byte ("BA" included)
  std::uint64_t stride = 0;       // bytes of one stored row, padded to 4
  // 0 where the header has no such field.
  std::int32_t x_pixels_per_metre = 0;
  std::int32_t y_pixels_per_metre = 0;
  // 0x00RRGGBB, for 1, 4 and 8 bits: the entries that the file holds, at
  // most 2^bits, as many as its colours-used field says (all when it says 0
  // or has none), and only those that lie before the pixel data and inside
  // the bytes given. A 1-bit file always has two: black for index 0 and
  // white for index 1 where the file holds none.
  std::vector<std::uint32_t> palette;
  // The channels of a 16- or 32-bit pixel: the file's bit fields or the
  // defaults (5-5-5, 8-8-8); non-empty, contiguous and disjoint.
  std::uint32_t red_mask = 0;
  std::uint32_t green_mask = 0;
  std::uint32_t blue_mask = 0;
};

// The bytes from the start of a file that hold its headers, bit masks and
// palette, whichever of them it has.
inline constexpr std::size_t kBmpHeaderBytes = 14 + 14 + 124 + 12 + 256 * 4;

// Parses the headers of the BMP whose first byte is bytes[0] (the whole file,
// or at least its first kBmpHeaderBytes). Throws BmpFormatError when it is
// not a BMP it can read, and PictureTooLargeError "Picture too large (W × H)"
// when its declared size, once read and found valid, has more than
// `max_pixels` pixels.
BmpHeader ParseBmpHeader(std::span<const std::uint8_t> bytes,
                         std::int64_t max_pixels = std::numeric_limits<std::int64_t>::max());

// The width and height that the info header of the BMP whose first byte is
// bytes[0] declares, read as far as the bytes go and judged no further
// (rows stored top down count as many): for describing a file that reading
// may refuse. Nothing without a BMP signature, when the bytes end before
// the size, or for a side that is not above 0.
struct BmpDeclaredSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
std::optional<BmpDeclaredSize> ReadBmpDeclaredSize(std::span<const std::uint8_t> bytes);

// ParseBmpHeader of the BMP that begins at the stream's position, which it
// leaves after the bytes read. Failures of the stream travel on.
BmpHeader ReadBmpHeader(Stream& stream,
                        std::int64_t max_pixels = std::numeric_limits<std::int64_t>::max());

}  // namespace corvelle
