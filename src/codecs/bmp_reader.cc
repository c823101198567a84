#include "codecs/bmp_reader.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>

#include "codecs/bmp_header.h"
#include "image/byte_reader.h"
#include "image/resolution.h"
#include "image/stream.h"

namespace corvelle {
namespace {

// The most pixel memory an image holds.
constexpr std::int64_t kMaxImageBytes = std::numeric_limits<std::int32_t>::max();
constexpr std::size_t kRleBufferSize = 16384;

// Whether the file has one of the layouts that came after Windows 3.x:
// 16- or 32-bit pixels, or a 108- or 124-byte header. Their reads report
// other progress points than those of the older layouts, as they always
// have.
bool IsLaterLayout(const BmpHeader& header) {
  return header.bits_per_pixel == 16 || header.bits_per_pixel == 32 || header.header_size > 64;
}

// Refuses a picture whose pixels an image cannot hold, before NewImage is
// asked for them.
void CheckImageSize(const BmpHeader& header) {
  const std::int64_t row_bytes =
      (std::int64_t{header.width} * BitsPerPixel(header.format) + 31) / 32 * 4;
  if (row_bytes > kMaxImageBytes / header.height) throw BmpFormatError("Bitmap too large");
}

// The palette of a 1-, 4- or 8-bit image: all 2^bits entries, those the
// file does not hold black.
Palette ImagePalette(const BmpHeader& header) {
  Palette palette;
  if (header.bits_per_pixel > 8) return palette;
  palette.count = static_cast<std::uint16_t>(1u << header.bits_per_pixel);
  for (std::size_t i = 0; i < header.palette.size() && i < palette.count; ++i) {
    const std::uint32_t colour = header.palette[i];
    palette.entries[i] =
        PaletteEntry{static_cast<std::uint8_t>(colour >> 16),
                     static_cast<std::uint8_t>(colour >> 8), static_cast<std::uint8_t>(colour), 0};
  }
  return palette;
}

// A header's pixels per metre in dots per inch, kept to the low 16 bits
// that the setters take.
std::uint16_t DpiFromPixelsPerMetre(std::int32_t pixels_per_metre) {
  return static_cast<std::uint16_t>(PixelsPerMetreToDpi(pixels_per_metre));
}

// Puts the stream at the pixel data; false when the data lies past its end.
bool SeekPixelData(Stream& source, const BmpHeader& header) {
  if (header.data_offset >= static_cast<std::uint64_t>(std::max<std::int64_t>(source.Size(), 0))) {
    return false;
  }
  source.SetPosition(static_cast<std::int64_t>(header.data_offset));
  return true;
}

// Uncompressed rows whose stored bytes are the image's own (1, 4, 8 and 24
// bits): one read straight into the pixel memory, which holds the bottom row
// first as the file does, or one read per row into its place for rows stored
// top down. Data that ends early leaves the rest as NewImage made it.
void ReadStoredRows(Stream& source, const BmpHeader& header, Image& image) {
  if (!SeekPixelData(source, header)) return;
  const auto stride = static_cast<std::size_t>(header.stride);
  if (!header.top_down) {
    source.Read(image.Bits(), stride * static_cast<std::size_t>(header.height));
    return;
  }
  for (int y = 0; y < header.height; ++y) {
    if (source.Read(image.ScanLine(y), stride) < stride) return;
  }
}

// Uncompressed rows of pixels that `convert` turns into the image's 24-bit
// rows, in stored order. `convert` gets a stored row, the count of whole
// pixels that it holds, and the image row. Stops after a row cut short.
template <typename Convert>
void ConvertStoredRows(Stream& source, const BmpHeader& header, Image& image,
                       std::size_t pixel_bytes, Convert convert) {
  if (!SeekPixelData(source, header)) return;
  // No larger than the data, which a header may claim to hold rows of any width.
  const std::uint64_t available = static_cast<std::uint64_t>(source.Size() - source.Position());
  std::vector<std::uint8_t> stored(static_cast<std::size_t>(std::min(header.stride, available)));
  for (int row = 0; row < header.height; ++row) {
    const std::size_t count = source.Read(stored.data(), stored.size());
    const std::size_t pixels = std::min<std::size_t>(count / pixel_bytes, header.width);
    convert(stored.data(), pixels, image.ScanLine(header.top_down ? row : header.height - 1 - row));
    if (count < header.stride) return;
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

// 16- or 32-bit pixels (kBytes 2 or 4) through their masks.
template <std::size_t kBytes>
void ConvertMaskedRows(Stream& source, const BmpHeader& header, Image& image) {
  const Channel red(header.red_mask);
  const Channel green(header.green_mask);
  const Channel blue(header.blue_mask);
  ConvertStoredRows(source, header, image, kBytes,
                    [&](const std::uint8_t* in, std::size_t pixels, std::uint8_t* out) {
                      for (std::size_t x = 0; x < pixels; ++x) {
                        const std::uint32_t pixel =
                            kBytes == 2 ? LoadLe16(in + 2 * x) : LoadLe32(in + 4 * x);
                        out[3 * x] = blue(pixel);
                        out[3 * x + 1] = green(pixel);
                        out[3 * x + 2] = red(pixel);
                      }
                    });
}

void ReadMaskedPixels(Stream& source, const BmpHeader& header, Image& image) {
  const bool plain_32 = header.bits_per_pixel == 32 && header.red_mask == 0xFF0000 &&
                        header.green_mask == 0x00FF00 && header.blue_mask == 0x0000FF;
  if (plain_32) {  // blue, green, red, unused: the fourth byte is dropped
    ConvertStoredRows(source, header, image, 4,
                      [](const std::uint8_t* in, std::size_t pixels, std::uint8_t* out) {
                        for (std::size_t x = 0; x < pixels; ++x) {
                          std::memcpy(out + 3 * x, in + 4 * x, 3);
                        }
                      });
  } else if (header.bits_per_pixel == 16) {
    ConvertMaskedRows<2>(source, header, image);
  } else {
    ConvertMaskedRows<4>(source, header, image);
  }
}

// The run-length data, read ahead through a buffer.
class RleInput {
 public:
  RleInput(Stream& source, const BmpHeader& header)
      : source_(source), buffer_(kRleBufferSize), exhausted_(!SeekPixelData(source, header)) {}

  // The next byte; false once the data has ended.
  bool Next(std::uint8_t& byte) {
    if (position_ == filled_) {
      if (exhausted_) return false;
      filled_ = source_.Read(buffer_.data(), buffer_.size());
      position_ = 0;
      if (filled_ == 0) {
        exhausted_ = true;
        return false;
      }
    }
    byte = buffer_[position_++];
    return true;
  }

 private:
  Stream& source_;
  std::vector<std::uint8_t> buffer_;
  std::size_t filled_ = 0;
  std::size_t position_ = 0;
  bool exhausted_;
};

// The pixel memory as run-length data addresses it: units (bytes for RLE8,
// nibbles for RLE4) of the rows in the file's order (bottom row first, or
// top row first) as one line, so that a run passing the end of a row goes on
// in the file's next row. Units lie in [0, end()).
class RleOutput {
 public:
  RleOutput(Image& image, const BmpHeader& header)
      : bits_(image.Bits()),
        row_bytes_(image.row_bytes()),
        rows_(image.height()),
        top_down_(header.top_down),
        nibbles_(header.compression == BmpCompression::kRle4) {}

  bool nibbles() const { return nibbles_; }
  std::int64_t rows() const { return rows_; }
  std::int64_t row_units() const { return nibbles_ ? 2 * row_bytes_ : row_bytes_; }
  std::int64_t end() const { return rows_ * row_units(); }

  // Unit `unit` (below end()) takes `value`: a byte, or the low four bits
  // into its nibble, the high one for an even unit.
  void Put(std::int64_t unit, std::uint8_t value) {
    if (!nibbles_) {
      ByteAt(unit) = value;
      written_ = std::max(written_, unit + 1);
      return;
    }
    std::uint8_t& byte = ByteAt(unit / 2);
    byte = unit % 2 == 0 ? static_cast<std::uint8_t>((byte & 0x0F) | (value << 4))
                         : static_cast<std::uint8_t>((byte & 0xF0) | (value & 0x0F));
  }

  // A run of `count` units from `at`: RLE8 repeats `value`, RLE4 alternates
  // its high and low nibble. False when it reaches past the end; what fits
  // is written.
  bool Run(std::int64_t at, int count, std::uint8_t value) {
    const std::int64_t fits = std::min<std::int64_t>(count, end() - at);
    if (!nibbles_ && fits > 0) {
      Fill(at, at + fits, value);
      written_ = std::max(written_, at + fits);
    }
    for (std::int64_t i = 0; nibbles_ && i < fits; ++i) {
      Put(at + i, i % 2 == 0 ? value >> 4 : value & 0x0F);
    }
    return fits == count;
  }

  // RLE8 blanks the units [from, to) that it passes over; only those up to
  // the furthest one written can hold anything, which spares a huge, nearly
  // empty picture a pass over its memory. RLE4 blanks nothing: its memory
  // starts blank, and pixels that a run spilled stay.
  void Blank(std::int64_t from, std::int64_t to) {
    if (!nibbles_) Fill(from, std::min(to, written_), 0);
  }

 private:
  // Row `row` of the file's order; memory holds the bottom row first.
  std::uint8_t* RowStart(std::int64_t row) {
    return bits_ + (top_down_ ? rows_ - 1 - row : row) * row_bytes_;
  }

  std::uint8_t& ByteAt(std::int64_t offset) {
    return RowStart(offset / row_bytes_)[offset % row_bytes_];
  }

  // Sets the bytes [from, to) to `value`, row piece by row piece.
  void Fill(std::int64_t from, std::int64_t to, std::uint8_t value) {
    while (from < to) {
      const std::int64_t column = from % row_bytes_;
      const std::int64_t count = std::min(to - from, row_bytes_ - column);
      std::memset(RowStart(from / row_bytes_) + column, value, static_cast<std::size_t>(count));
      from += count;
    }
  }

  std::uint8_t* bits_;
  std::int64_t row_bytes_;
  std::int64_t rows_;
  bool top_down_;
  bool nibbles_;
  std::int64_t written_ = 0;  // bytes from the start that may have been written
};

// An absolute block of `count` units from `at`: RLE8 one byte each, RLE4 two
// pixels a byte, high nibble first (the low nibble of a last half-used byte
// unused); its bytes padded to an even count. False when the data ends or
// the block reaches past the end of the pixel memory.
bool ReadBlock(RleInput& in, RleOutput& out, std::int64_t at, int count) {
  const int per_byte = out.nibbles() ? 2 : 1;
  const int byte_count = (count + per_byte - 1) / per_byte;
  for (int i = 0; i < byte_count; ++i) {
    std::uint8_t value;
    if (!in.Next(value)) return false;
    for (int half = 0; half < per_byte && per_byte * i + half < count; ++half) {
      const std::int64_t unit = at + per_byte * i + half;
      if (unit >= out.end()) return false;
      out.Put(unit, per_byte == 1 ? value : half == 0 ? value >> 4 : value & 0x0F);
    }
  }
  std::uint8_t padding;
  return byte_count % 2 == 0 || in.Next(padding);
}

// RLE8 or RLE4: x counts units into the current row, y rows in the file's
// order. Runs and blocks are not cut at the end of a row: they go on in the
// next one. Decoding stops at end of bitmap, when the rows are used up, when
// the data ends, or where a run, block or delta would pass the end of the
// pixel memory (nothing is written beyond it).
void DecodeRunLength(RleInput& in, RleOutput& out) {
  const std::int64_t row_units = out.row_units();
  std::int64_t x = 0;
  std::int64_t y = 0;
  auto position = [&] { return y * row_units + x; };
  std::uint8_t first;
  std::uint8_t second;
  while (in.Next(first) && in.Next(second)) {
    if (first > 0) {
      if (!out.Run(position(), first, second)) return;
      x += first;
    } else if (second == 0) {  // end of row
      out.Blank(position(), (y + 1) * row_units);
      x = 0;
      if (++y >= out.rows()) return;
    } else if (second == 1) {  // end of bitmap: the rest of the row and all after it
      // are blank, also what a run spilled into the next row.
      out.Blank(std::min(position(), (y + 1) * row_units), out.end());
      return;
    } else if (second == 2) {  // delta: right and on over blank pixels
      std::uint8_t dx;
      std::uint8_t dy;
      if (!in.Next(dx) || !in.Next(dy)) return;
      const std::int64_t target = position() + dx + dy * row_units;
      out.Blank(position(), std::min(target, out.end()));
      if (target > out.end()) return;
      x += dx;
      y += dy;
      if (y >= out.rows()) return;
    } else {  // absolute block
      if (!ReadBlock(in, out, position(), second)) return;
      x += second;
    }
  }
}

void ReadPixels(Stream& source, const BmpHeader& header, Image& image) {
  switch (header.compression) {
    case BmpCompression::kRle8:
    case BmpCompression::kRle4: {
      RleInput in(source, header);
      RleOutput out(image, header);
      DecodeRunLength(in, out);
      return;
    }
    case BmpCompression::kBitFields:
      ReadMaskedPixels(source, header, image);
      return;
    case BmpCompression::kNone:
      break;
  }
  if (header.bits_per_pixel == 16 || header.bits_per_pixel == 32) {
    ReadMaskedPixels(source, header, image);
  } else {
    ReadStoredRows(source, header, image);
  }
}

}  // namespace

void ReportBmpProgress(const Image& image, int percent, const ProgressEvent& progress) {
  ReportProgress(&image, percent, 0, 100, kNoPercent, progress);
}

void ReadBmp(Stream& source, Image& image, const ProgressEvent& progress, std::int64_t max_pixels) {
  ReportBmpProgress(image, 0, progress);
  source.SetPosition(0);
  const BmpHeader header = ReadBmpHeader(source, max_pixels);
  CheckImageSize(header);
  const Palette palette = ImagePalette(header);
  image.NewImage(header.width, header.height, header.format,
                 header.format == ImageFormat::kRgb24 ? nullptr : &palette, 0, 0);
  const bool later_layout = IsLaterLayout(header);
  ReportBmpProgress(image, later_layout ? 5 : 0, progress);
  ReadPixels(source, header, image);
  if (later_layout) {
    ReportBmpProgress(image, 95, progress);
  } else {
    ReportBmpProgress(image, 100, progress);  // end of the pixels
    ReportBmpProgress(image, 100, progress);  // end of the reader
  }
  image.SetXDpi(DpiFromPixelsPerMetre(header.x_pixels_per_metre));
  image.SetYDpi(DpiFromPixelsPerMetre(header.y_pixels_per_metre));
}

}  // namespace corvelle
