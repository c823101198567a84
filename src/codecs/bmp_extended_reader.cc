#include "codecs/bmp_extended_reader.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "image/codec.h"

namespace corvelle {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kMasksAfterHeaderSize = 12;  // red, green, blue
constexpr std::size_t kMasksInHeaderOffset = 40;   // of the masks inside a larger header

constexpr std::uint32_t kCompressionRle8 = 1;
constexpr std::uint32_t kCompressionRle4 = 2;
constexpr std::uint32_t kCompressionBitFields = 3;
constexpr std::uint32_t kCompressionJpeg = 4;
constexpr std::uint32_t kCompressionPng = 5;

// The most pixel memory a picture may need, in output rows padded to 4 bytes.
constexpr std::uint64_t kMaxPixelBytes = std::uint64_t{1} << 31;

constexpr char kCutShort[] = "Bitmap header is cut short";

using RowFunction = std::function<std::uint8_t*(int y)>;

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}

bool IsSupportedHeaderSize(std::uint32_t size) {
  return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

std::uint64_t PadTo4(std::uint64_t bytes) { return (bytes + 3) & ~std::uint64_t{3}; }

// Bytes of one row as the pixels arrive at the caller, without padding.
std::uint64_t OutputRowBytes(std::uint64_t width, ExtendedBmpPixels pixels) {
  switch (pixels) {
    case ExtendedBmpPixels::kMono1:
      return (width + 7) / 8;
    case ExtendedBmpPixels::kIndexed8:
      return width;
    case ExtendedBmpPixels::kRgb24:
      break;
  }
  return width * 3;
}

ExtendedBmpPixels PixelsFor(int bits_per_pixel) {
  if (bits_per_pixel == 1) return ExtendedBmpPixels::kMono1;
  if (bits_per_pixel <= 8) return ExtendedBmpPixels::kIndexed8;
  return ExtendedBmpPixels::kRgb24;
}

// Refuses colour masks that do not describe three separate channels of the
// pixel. Alpha plays no part: it is dropped.
void CheckMasks(std::uint32_t red, std::uint32_t green, std::uint32_t blue, int bits_per_pixel) {
  for (std::uint32_t mask : {red, green, blue}) {
    if (mask == 0) throw BmpFormatError("Bit mask is empty");
    if (bits_per_pixel < 32 && (mask >> bits_per_pixel) != 0) {
      throw BmpFormatError("Bit mask exceeds the pixel size");
    }
    const std::uint32_t ones = mask >> std::countr_zero(mask);
    if ((ones & (ones + 1)) != 0) throw BmpFormatError("Bit mask is not contiguous");
  }
  if ((red & green) != 0 || (red & blue) != 0 || (green & blue) != 0) {
    throw BmpFormatError("Bit masks overlap");
  }
}

// One colour channel of a 16- or 32-bit pixel, scaled so that its full value
// becomes 255 (rounded to nearest). Channels of up to 16 bits use a table.
class Channel {
 public:
  explicit Channel(std::uint32_t mask) {
    if (mask != 0) {
      shift_ = std::countr_zero(mask);
      max_ = mask >> shift_;
    }
    if (max_ <= 0xFFFF) {
      table_.resize(std::size_t{max_} + 1);
      for (std::uint32_t value = 0; value <= max_; ++value) table_[value] = Scale(value);
    }
  }

  std::uint8_t operator()(std::uint32_t pixel) const {
    const std::uint32_t value = (pixel >> shift_) & max_;
    return table_.empty() ? Scale(value) : table_[value];
  }

 private:
  std::uint8_t Scale(std::uint32_t value) const {
    if (max_ == 0) return 0;
    const std::uint64_t max = max_;
    return static_cast<std::uint8_t>((std::uint64_t{value} * 510 + max) / (2 * max));
  }

  int shift_ = 0;
  std::uint32_t max_ = 0;  // the channel's full value, all ones
  std::vector<std::uint8_t> table_;
};

// The palette of a 1-, 4- or 8-bit file: the entries it says it uses (all
// 2^bits when it says 0), as many of them as lie between the header and the
// pixel data and inside the data. A 1-bit picture always gets two entries;
// one the file does not hold is black for index 0 and white for index 1.
std::vector<std::uint32_t> ReadPalette(const std::uint8_t* data, std::size_t size,
                                       std::uint64_t start, std::uint64_t data_offset,
                                       std::uint32_t colours_used, int bits_per_pixel) {
  const std::uint64_t full = std::uint64_t{1} << bits_per_pixel;
  std::uint64_t count = colours_used == 0 ? full : std::min<std::uint64_t>(colours_used, full);
  const std::uint64_t end = std::min<std::uint64_t>(data_offset, size);
  count = std::min(count, end > start ? (end - start) / 4 : 0);

  std::vector<std::uint32_t> palette;
  palette.reserve(full == 2 ? 2 : count);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = data + start + 4 * i;  // blue, green, red, reserved
    palette.push_back((std::uint32_t{entry[2]} << 16) | (std::uint32_t{entry[1]} << 8) | entry[0]);
  }
  if (bits_per_pixel == 1) {
    if (palette.empty()) palette.push_back(0x000000);
    if (palette.size() == 1) palette.push_back(0xFFFFFF);
  }
  return palette;
}

// Hands each stored row (in file order) to `convert` along with its output
// row: `available` bytes of the row's `row_bytes` lie inside the data. Stops
// after a row that is cut short, or where the data ends.
template <typename Convert>
void ForEachStoredRow(const std::uint8_t* data, std::size_t size, const ExtendedBmpHeader& header,
                      const RowFunction& row, std::uint64_t row_bytes, Convert convert) {
  std::uint64_t offset = header.data_offset;
  if (offset >= size) return;
  for (int stored = 0; stored < header.height; ++stored) {
    const std::uint64_t available = std::min<std::uint64_t>(row_bytes, size - offset);
    const int y = header.top_down ? stored : header.height - 1 - stored;
    convert(data + offset, static_cast<std::size_t>(available), row(y));
    // Compared before adding, so that the offset cannot wrap around.
    if (available < row_bytes || header.stride >= size - offset) return;
    offset += header.stride;
  }
}

void DecodeUncompressed(const std::uint8_t* data, std::size_t size, const ExtendedBmpHeader& header,
                        const RowFunction& row) {
  const std::size_t width = static_cast<std::size_t>(header.width);
  const std::uint64_t row_bytes = (std::uint64_t{width} * header.bits_per_pixel + 7) / 8;
  switch (header.bits_per_pixel) {
    case 1:
    case 8:  // already as the caller takes them; every byte holds whole pixels
      ForEachStoredRow(data, size, header, row, row_bytes,
                       [](const std::uint8_t* in, std::size_t available, std::uint8_t* out) {
                         std::memcpy(out, in, available);
                       });
      return;
    case 24:  // blue, green, red already; a pixel cut short stays blank
      ForEachStoredRow(data, size, header, row, row_bytes,
                       [](const std::uint8_t* in, std::size_t available, std::uint8_t* out) {
                         std::memcpy(out, in, available - available % 3);
                       });
      return;
    case 4:
      ForEachStoredRow(data, size, header, row, row_bytes,
                       [width](const std::uint8_t* in, std::size_t available, std::uint8_t* out) {
                         const std::size_t pixels = std::min(width, available * 2);
                         for (std::size_t x = 0; x < pixels; ++x) {
                           out[x] = x % 2 == 0 ? in[x / 2] >> 4 : in[x / 2] & 0x0F;
                         }
                       });
      return;
    default:
      break;
  }

  const bool default_32 = header.bits_per_pixel == 32 && header.red_mask == 0xFF0000 &&
                          header.green_mask == 0xFF00 && header.blue_mask == 0xFF;
  if (default_32) {  // blue, green, red, unused: drop the fourth byte
    ForEachStoredRow(data, size, header, row, row_bytes,
                     [](const std::uint8_t* in, std::size_t available, std::uint8_t* out) {
                       const std::size_t pixels = available / 4;
                       for (std::size_t x = 0; x < pixels; ++x) {
                         out[3 * x] = in[4 * x];
                         out[3 * x + 1] = in[4 * x + 1];
                         out[3 * x + 2] = in[4 * x + 2];
                       }
                     });
    return;
  }

  const Channel red(header.red_mask);
  const Channel green(header.green_mask);
  const Channel blue(header.blue_mask);
  if (header.bits_per_pixel == 16) {
    ForEachStoredRow(data, size, header, row, row_bytes,
                     [&](const std::uint8_t* in, std::size_t available, std::uint8_t* out) {
                       const std::size_t pixels = available / 2;
                       for (std::size_t x = 0; x < pixels; ++x) {
                         const std::uint32_t pixel = Le16(in + 2 * x);
                         out[3 * x] = blue(pixel);
                         out[3 * x + 1] = green(pixel);
                         out[3 * x + 2] = red(pixel);
                       }
                     });
  } else if (header.bits_per_pixel == 32) {
    ForEachStoredRow(data, size, header, row, row_bytes,
                     [&](const std::uint8_t* in, std::size_t available, std::uint8_t* out) {
                       const std::size_t pixels = available / 4;
                       for (std::size_t x = 0; x < pixels; ++x) {
                         const std::uint32_t pixel = Le32(in + 4 * x);
                         out[3 * x] = blue(pixel);
                         out[3 * x + 1] = green(pixel);
                         out[3 * x + 2] = red(pixel);
                       }
                     });
  }
}

// RLE8 and RLE4 into palette indices, rows stored bottom up. Runs, blocks and
// deltas that pass the end of a row are cut there (nothing wraps into the
// next row); decoding stops at end of bitmap, past the top row, or where the
// data ends. A row is fetched when its first pixel is written, so rows that
// receive none stay blank and each row is fetched at most once (y only grows).
void DecodeRunLength(const std::uint8_t* data, std::size_t size, const ExtendedBmpHeader& header,
                     const RowFunction& row) {
  const bool rle4 = header.compression == kCompressionRle4;
  const std::int64_t width = header.width;
  std::uint64_t at = header.data_offset;
  auto next = [&](std::uint8_t& byte) {
    if (at >= size) return false;
    byte = data[at++];
    return true;
  };

  std::int64_t y = 0;  // rows from the bottom
  std::int64_t x = 0;  // pixels into the row
  std::uint8_t* line = nullptr;
  auto line_at_y = [&] {
    if (line == nullptr) line = row(static_cast<int>(header.height - 1 - y));
    return line;
  };

  std::uint8_t first;
  std::uint8_t second;
  while (next(first) && next(second)) {
    if (first > 0) {  // a run of `first` pixels
      const std::int64_t count = std::clamp<std::int64_t>(width - x, 0, first);
      if (count > 0) {
        std::uint8_t* out = line_at_y() + x;
        if (!rle4) {
          std::memset(out, second, static_cast<std::size_t>(count));
        } else {  // the two nibbles of `second` alternate, high first
          for (std::int64_t i = 0; i < count; ++i)
            out[i] = i % 2 == 0 ? second >> 4 : second & 0x0F;
        }
      }
      x += first;
    } else if (second == 0) {  // end of row
      x = 0;
      line = nullptr;
      if (++y >= header.height) return;
    } else if (second == 1) {  // end of bitmap
      return;
    } else if (second == 2) {  // delta: move right and up over blank pixels
      std::uint8_t dx;
      std::uint8_t dy;
      if (!next(dx) || !next(dy)) return;
      x += dx;
      if (dy > 0) {
        line = nullptr;
        y += dy;
        if (y >= header.height) return;
      }
    } else {  // an absolute block of `second` pixels, padded to an even byte count
      const int bytes = rle4 ? (second + 1) / 2 : second;
      for (int i = 0; i < bytes; ++i) {
        std::uint8_t value;
        if (!next(value)) return;
        if (!rle4) {
          if (x < width) line_at_y()[x] = value;
          ++x;
          continue;
        }
        for (int half = 0; half < 2 && 2 * i + half < second; ++half) {
          if (x < width) line_at_y()[x] = half == 0 ? value >> 4 : value & 0x0F;
          ++x;
        }
      }
      std::uint8_t padding;
      if (bytes % 2 == 1 && !next(padding)) return;
    }
  }
}

}  // namespace

ExtendedBmpHeader ReadExtendedBmpHeader(const std::uint8_t* data, std::size_t size,
                                        std::int64_t max_pixels) {
  if (data == nullptr) size = 0;
  if (size < 2 || data[0] != 'B' || data[1] != 'M') throw BmpFormatError("Not a bitmap file");
  if (size < kFileHeaderSize + 4) throw BmpFormatError(kCutShort);
  const std::uint32_t data_offset = Le32(data + 10);
  const std::uint32_t header_size = Le32(data + kFileHeaderSize);
  if (!IsSupportedHeaderSize(header_size)) {
    throw BmpFormatError("Unsupported bitmap header size " + std::to_string(header_size));
  }
  if (size - kFileHeaderSize < header_size) throw BmpFormatError(kCutShort);

  const std::uint8_t* info = data + kFileHeaderSize;
  const std::int32_t width = static_cast<std::int32_t>(Le32(info + 4));
  const std::int32_t height = static_cast<std::int32_t>(Le32(info + 8));
  const std::uint16_t planes = Le16(info + 12);
  const int bits = Le16(info + 14);
  const std::uint32_t compression = Le32(info + 16);
  const std::uint32_t colours_used = Le32(info + 32);

  // The compression first: an embedded JPEG or PNG has no bit depth of its own.
  if (compression == kCompressionJpeg) {
    throw BmpFormatError("Embedded JPEG data in bitmaps is not supported");
  }
  if (compression == kCompressionPng) {
    throw BmpFormatError("Embedded PNG data in bitmaps is not supported");
  }
  if (compression > kCompressionBitFields) {
    throw BmpFormatError("Unsupported bitmap compression " + std::to_string(compression));
  }
  if (width <= 0) throw BmpFormatError("Invalid bitmap width " + std::to_string(width));
  // A negative height stands for rows stored top down; the one negative value
  // without a positive counterpart describes no picture.
  if (height == 0 || height == std::numeric_limits<std::int32_t>::min()) {
    throw BmpFormatError("Invalid bitmap height " + std::to_string(height));
  }
  CheckPixelLimit(width, std::abs(std::int64_t{height}), max_pixels);
  if (planes != 1) {
    throw BmpFormatError("Unsupported number of colour planes " + std::to_string(planes));
  }
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    throw BmpFormatError("Unsupported bit depth " + std::to_string(bits));
  }
  if (compression == kCompressionRle8 && bits != 8) {
    throw BmpFormatError("RLE8 compression needs 8 bits per pixel");
  }
  if (compression == kCompressionRle4 && bits != 4) {
    throw BmpFormatError("RLE4 compression needs 4 bits per pixel");
  }
  if (compression == kCompressionBitFields && bits != 16 && bits != 32) {
    throw BmpFormatError("Bit field compression needs 16 or 32 bits per pixel");
  }
  const bool top_down = height < 0;
  if (top_down && (compression == kCompressionRle8 || compression == kCompressionRle4)) {
    throw BmpFormatError("Run-length compressed bitmaps cannot be stored top down");
  }

  ExtendedBmpHeader header;
  header.width = width;
  header.height = top_down ? -height : height;
  header.pixels = PixelsFor(bits);
  header.bits_per_pixel = bits;
  header.compression = compression;
  header.top_down = top_down;
  header.data_offset = data_offset;
  // At most (2^31 - 1) * 32 + 31 bits: no overflow in 64 bits.
  header.stride = (std::uint64_t(header.width) * bits + 31) / 32 * 4;
  const std::uint64_t pixel_bytes =
      PadTo4(OutputRowBytes(std::uint64_t(header.width), header.pixels)) *
      std::uint64_t(header.height);
  if (pixel_bytes > kMaxPixelBytes) throw BmpFormatError("Bitmap too large");

  if (bits == 16 || bits == 32) {
    if (compression == kCompressionBitFields) {
      const std::uint8_t* masks = info + kMasksInHeaderOffset;
      if (header_size == 40) {  // the masks follow the header
        if (size - kFileHeaderSize - header_size < kMasksAfterHeaderSize) {
          throw BmpFormatError(kCutShort);
        }
        masks = info + header_size;
      }
      header.red_mask = Le32(masks);
      header.green_mask = Le32(masks + 4);
      header.blue_mask = Le32(masks + 8);
    } else if (bits == 16) {  // 5-5-5
      header.red_mask = 0x7C00;
      header.green_mask = 0x03E0;
      header.blue_mask = 0x001F;
    } else {
      header.red_mask = 0xFF0000;
      header.green_mask = 0x00FF00;
      header.blue_mask = 0x0000FF;
    }
    CheckMasks(header.red_mask, header.green_mask, header.blue_mask, bits);
  } else if (bits <= 8) {
    header.palette =
        ReadPalette(data, size, kFileHeaderSize + header_size, data_offset, colours_used, bits);
  }
  return header;
}

void DecodeExtendedBmp(const std::uint8_t* data, std::size_t size, const ExtendedBmpHeader& header,
                       const std::function<std::uint8_t*(int y)>& row) {
  if (data == nullptr || header.width <= 0 || header.height <= 0) return;
  // A header made by hand whose pixel kind does not match its depth would
  // have rows written past the buffers that the caller sized for that kind.
  if (header.pixels != PixelsFor(header.bits_per_pixel)) return;
  if (header.compression == kCompressionRle8 || header.compression == kCompressionRle4) {
    if (header.pixels != ExtendedBmpPixels::kIndexed8) return;
    DecodeRunLength(data, size, header, row);
  } else {
    DecodeUncompressed(data, size, header, row);
  }
}

}  // namespace corvelle
