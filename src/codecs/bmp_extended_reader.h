// A BMP reader for the variants that the codec's own reader refuses: the
// 52-, 56-, 108- and 124-byte info headers, 16- and 32-bit pixels with
// default or bit-field masks, and the 40-byte header at those depths. It
// also reads every depth the codec reads (1, 4, 8, 24 bits, RLE8, RLE4)
// behind any of the headers above. Plain C++; it never reads outside the data
// it is given nor writes outside the rows it is handed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "image/errors.h"

namespace corvelle {

// A file that the reader cannot read; the message says why, in a few words.
class BmpFormatError : public ImageError {
 public:
  using ImageError::ImageError;
};

// How the pixels arrive: 24-bit colour rows (blue, green, red per pixel, as a
// DIB holds them), 1-bit rows (packed, most significant bit first, as a DIB
// holds them) or 8-bit palette indices.
enum class ExtendedBmpPixels { kRgb24, kMono1, kIndexed8 };

struct ExtendedBmpHeader {
  int width = 0;   // > 0
  int height = 0;  // > 0 (top-down files are reported with positive height)
  ExtendedBmpPixels pixels = ExtendedBmpPixels::kRgb24;
  // 0x00RRGGBB entries, for kMono1 (always 2 entries) and kIndexed8 (the
  // entries the file holds, at most 2^bits) only.
  std::vector<std::uint32_t> palette;

  // What the decoder needs; filled in by ReadExtendedBmpHeader.
  int bits_per_pixel = 0;         // 1, 4, 8, 16, 24 or 32
  std::uint32_t compression = 0;  // 0 none, 1 RLE8, 2 RLE4, 3 bit fields
  // Channel masks of 16- and 32-bit pixels (the defaults when the file has
  // no bit fields); checked to be non-empty, contiguous and disjoint.
  std::uint32_t red_mask = 0;
  std::uint32_t green_mask = 0;
  std::uint32_t blue_mask = 0;
  bool top_down = false;          // rows stored from the top row down
  std::uint64_t data_offset = 0;  // of the pixel data, from data[0]
  std::uint64_t stride = 0;       // bytes per stored row (padded to 4)
};

// Parses the header of the BMP at data[0..size); throws BmpFormatError with a
// short message of its own when the file is not one it can read, and
// PictureTooLargeError when its size, read and found valid, has more than
// `max_pixels` pixels.
ExtendedBmpHeader ReadExtendedBmpHeader(
    const std::uint8_t* data, std::size_t size,
    std::int64_t max_pixels = std::numeric_limits<std::int64_t>::max());

// Decodes the pixels into rows obtained from `row` (y counted from the top
// row, 0..height-1; each row buffer is large enough for the row in the
// header's pixel kind and arrives zero-filled). `row` is called at most once
// per row, only for rows that receive pixels. Data cut short: the rows (and
// pixels) read so far are filled, the rest stay blank, and nothing is thrown.
// `header` must come from ReadExtendedBmpHeader for the same data.
void DecodeExtendedBmp(const std::uint8_t* data, std::size_t size, const ExtendedBmpHeader& header,
                       const std::function<std::uint8_t*(int y)>& row);

}  // namespace corvelle
