#include "codecs/bmp_reader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "image/codec.h"
#include "image/progress.h"

namespace corvelle {
namespace {

constexpr char kHeaderFailed[] = "bmp_read_header failed.";
constexpr char kDataFailed[] = "bmp_read_data failed.";

constexpr std::uint16_t kBitmapSignature = 0x4D42;  // "BM"
constexpr std::uint16_t kArraySignature = 0x4142;   // "BA", OS/2 bitmap array
constexpr std::uint32_t kArrayHeaderSize = 14;
constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::size_t kRleBufferSize = 16384;

enum class HeaderKind { kCore, kInfo };

// What the header step learns about one file.
struct BmpHeaderInfo {
  std::int32_t width = 0;
  std::int32_t height = 0;  // negative: rows stored top down
  std::int32_t bits_per_pixel = 0;
  std::uint32_t signature_offset = 0;  // of "BM": 0, or 14 behind "BA"
  HeaderKind header_kind = HeaderKind::kInfo;
  std::uint32_t header_size = 0;
  std::uint32_t compression = 0;   // 0 none, 1 RLE8, 2 RLE4
  std::uint32_t colours_used = 0;  // palette entries stored in the file
  std::uint32_t pixel_data_offset = 0;
};

std::uint16_t LoadLe16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t LoadLe32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}

// Reads up to `count` bytes at `offset`; returns the count read (0 when the
// offset lies at or past the end of the data).
std::size_t ReadAt(Stream& source, std::int64_t offset, void* buffer, std::size_t count) {
  if (offset >= source.Size()) return 0;
  source.SetPosition(offset);
  return source.Read(buffer, count);
}

std::optional<std::uint32_t> ReadLe32At(Stream& source, std::int64_t offset) {
  std::uint8_t bytes[4];
  if (ReadAt(source, offset, bytes, 4) != 4) return std::nullopt;
  return LoadLe32(bytes);
}

// The header fields in file order, from the first bytes of the file; running
// past what the file holds fails the header step.
class HeaderFields {
 public:
  explicit HeaderFields(Stream& source) { size_ = ReadAt(source, 0, bytes_, sizeof bytes_); }

  std::uint16_t U16() {
    Need(2);
    std::uint16_t value = LoadLe16(bytes_ + position_);
    position_ += 2;
    return value;
  }
  std::uint32_t U32() {
    Need(4);
    std::uint32_t value = LoadLe32(bytes_ + position_);
    position_ += 4;
    return value;
  }
  void Skip(std::size_t count) {
    Need(count);
    position_ += count;
  }
  std::size_t Position() const { return position_; }

 private:
  void Need(std::size_t count) const {
    if (size_ - position_ < count) throw BmpReadError(kHeaderFailed);
  }

  // An array header, the file header and the largest info header.
  std::uint8_t bytes_[kArrayHeaderSize + kFileHeaderSize + 64] = {};
  std::size_t size_ = 0;
  std::size_t position_ = 0;
};

bool IsInfoHeaderSize(std::uint32_t size) {
  return (size >= 16 && size <= 64 && size % 4 == 0) || size == 42 || size == 46;
}

bool IsSupportedBitCount(std::int32_t bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 24;
}

BmpHeaderInfo ReadHeader(Stream& source) {
  HeaderFields in(source);
  BmpHeaderInfo info;
  std::uint16_t signature = in.U16();
  if (signature == kArraySignature) {
    in.Skip(kArrayHeaderSize - 2);
    signature = in.U16();
  }
  if (signature != kBitmapSignature) throw BmpReadError(kHeaderFailed);
  info.signature_offset = static_cast<std::uint32_t>(in.Position() - 2);
  in.U32();  // file size
  in.U16();  // hot spot x
  in.U16();  // hot spot y
  info.pixel_data_offset = in.U32();
  info.header_size = in.U32();

  std::uint16_t planes = 0;
  if (info.header_size == kCoreHeaderSize) {
    info.header_kind = HeaderKind::kCore;
    info.width = in.U16();
    info.height = in.U16();
    planes = in.U16();
    info.bits_per_pixel = in.U16();
  } else if (IsInfoHeaderSize(info.header_size)) {
    const std::uint32_t size = info.header_size;
    info.header_kind = HeaderKind::kInfo;
    info.width = static_cast<std::int32_t>(in.U32());
    info.height = static_cast<std::int32_t>(in.U32());
    planes = in.U16();
    info.bits_per_pixel = in.U16();
    // Each further field is present when the header size reaches past its
    // start; only the compression and the colours used matter here.
    if (size > 16) info.compression = in.U32();
    if (size > 20) in.U32();  // image size
    if (size > 24) in.U32();  // horizontal resolution (read separately)
    if (size > 28) in.U32();  // vertical resolution
    std::optional<std::uint32_t> colours_field;
    if (size > 32) colours_field = in.U32();
    if (size > 36) in.U32();  // important colours
    for (std::uint32_t start : {40u, 42u, 44u, 46u}) {
      if (size > start) in.U16();  // units, reserved, recording, rendering
    }
    for (std::uint32_t start : {48u, 52u, 56u, 60u}) {
      if (size > start) in.U32();  // two size fields, colour encoding, identifier
    }
    if (IsSupportedBitCount(info.bits_per_pixel) && info.bits_per_pixel < 24) {
      const std::uint32_t full = 1u << info.bits_per_pixel;
      std::uint32_t used = colours_field.value_or(full);
      if (used == 0 || used > full) used = full;
      info.colours_used = used;
    } else {
      info.colours_used = colours_field.value_or(0);
    }
  } else {
    throw BmpReadError(kHeaderFailed);
  }

  // A negative height stands for rows stored top down; a negative width or
  // the one height whose magnitude does not fit describe no picture.
  if (info.width <= 0 || info.height == 0 ||
      info.height == std::numeric_limits<std::int32_t>::min() || planes != 1 ||
      !IsSupportedBitCount(info.bits_per_pixel)) {
    throw BmpReadError(kHeaderFailed);
  }
  return info;
}

ImageFormat FormatFor(std::int32_t bits_per_pixel) {
  switch (bits_per_pixel) {
    case 1:
      return ImageFormat::kMono1;
    case 4:
      return ImageFormat::kPalette4;
    case 8:
      return ImageFormat::kPalette8;
    default:
      return ImageFormat::kRgb24;
  }
}

// The full 2^bpp-entry palette; entries that the file does not hold (or
// that lie past its end) are black. A 1-bit palette keeps its stored order.
Palette ReadPalette(Stream& source, const BmpHeaderInfo& info) {
  const std::uint32_t full = 1u << info.bits_per_pixel;
  std::uint8_t table[256 * 4] = {};
  std::size_t stride = 4;
  if (info.header_kind == HeaderKind::kInfo) {
    ReadAt(source, std::int64_t{info.signature_offset} + kFileHeaderSize + info.header_size,
           table, info.colours_used * 4);
  } else {
    stride = 3;
    ReadAt(source, std::int64_t{info.signature_offset} + kFileHeaderSize + kCoreHeaderSize,
           table, full * 3);
  }
  Palette palette;
  palette.version = 0x300;
  palette.count = static_cast<std::uint16_t>(full);
  for (std::uint32_t i = 0; i < full; ++i) {
    const std::uint8_t* entry = table + i * stride;  // blue, green, red
    palette.entries[i] = PaletteEntry{entry[2], entry[1], entry[0], 0};
  }
  return palette;
}

// The run-length data, read ahead through a buffer.
class RleInput {
 public:
  RleInput(Stream& source, std::int64_t offset) : source_(source), buffer_(kRleBufferSize) {
    exhausted_ = offset >= source.Size();
    if (!exhausted_) source.SetPosition(offset);
  }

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
  bool exhausted_ = false;
};

// The pixel memory as run-length data addresses it: the rows in the file's
// order (from the bottom row up, or from the top row down) as one line of
// bytes, so that a run passing the end of a row goes on in the file's next
// row. Offsets lie in [0, End()).
class RleCanvas {
 public:
  RleCanvas(Image& image, bool top_down)
      : bits_(image.Bits()),
        row_bytes_(image.row_bytes()),
        rows_(image.height()),
        top_down_(top_down) {}

  std::int64_t row_bytes() const { return row_bytes_; }
  std::int64_t Rows() const { return rows_; }
  std::int64_t End() const { return row_bytes_ * rows_; }

  std::uint8_t& At(std::int64_t offset) {
    return RowStart(offset / row_bytes_)[offset % row_bytes_];
  }

  // Sets the bytes [from, to) to `value`, row piece by row piece.
  void Fill(std::int64_t from, std::int64_t to, std::uint8_t value) {
    if (!top_down_) {  // the file's order is the memory's
      if (from < to) std::memset(bits_ + from, value, static_cast<std::size_t>(to - from));
      return;
    }
    while (from < to) {
      const std::int64_t row = from / row_bytes_;
      const std::int64_t column = from % row_bytes_;
      const std::int64_t count = std::min(to - from, row_bytes_ - column);
      std::memset(RowStart(row) + column, value, static_cast<std::size_t>(count));
      from += count;
    }
  }

 private:
  // Row `row` of the file's order; memory holds the bottom row first.
  std::uint8_t* RowStart(std::int64_t row) {
    return bits_ + (top_down_ ? rows_ - 1 - row : row) * row_bytes_;
  }

  std::uint8_t* bits_;
  std::int64_t row_bytes_;
  std::int64_t rows_;
  bool top_down_;
};

// RLE8 into the canvas; x counts bytes into the current row, y rows in the
// file's order. The output runs on through the rows as one line: runs and
// blocks that pass the end of a row land in the next row. Decoding stops at
// end-of-bitmap, when the rows are used up, when the data ends, or where a
// run, block or delta would pass the end of the pixel memory (nothing is
// written beyond it).
void DecodeRle8(RleInput& in, RleCanvas& canvas) {
  const std::int64_t row_bytes = canvas.row_bytes();
  const std::int64_t rows = canvas.Rows();
  const std::int64_t end = canvas.End();
  std::int64_t x = 0;
  std::int64_t y = 0;
  // How far from the start bytes may have been written; the memory past it
  // is blank already, and leaving it alone keeps a huge, nearly empty
  // picture from being touched whole.
  std::int64_t written = 0;
  auto position = [&] { return y * row_bytes + x; };
  auto zero = [&](std::int64_t from, std::int64_t to) {
    canvas.Fill(from, std::min(to, written), 0);
  };

  std::uint8_t first;
  std::uint8_t second;
  while (in.Next(first) && in.Next(second)) {
    if (first > 0) {
      const std::int64_t at = position();
      const std::int64_t count = std::min<std::int64_t>(first, end - at);
      if (count > 0) {
        canvas.Fill(at, at + count, second);
        written = std::max(written, at + count);
      }
      if (count < first) return;
      x += first;
    } else if (second == 0) {  // end of row
      zero(position(), (y + 1) * row_bytes);
      x = 0;
      if (++y >= rows) return;
    } else if (second == 1) {  // end of bitmap: the rest of the row and all after it
      // are blank; a run that spilled into the next row is cleared there too.
      zero(std::min(position(), (y + 1) * row_bytes), end);
      return;
    } else if (second == 2) {  // delta: skip right and on over blank pixels
      std::uint8_t dx;
      std::uint8_t dy;
      if (!in.Next(dx) || !in.Next(dy)) return;
      const std::int64_t at = position();
      const std::int64_t target = at + dx + dy * row_bytes;
      zero(at, std::min(target, end));
      if (target > end) return;
      x += dx;
      y += dy;
      if (y >= rows) return;
    } else {  // absolute block of `second` bytes, padded to an even count
      const std::int64_t at = position();
      for (int i = 0; i < second; ++i) {
        std::uint8_t value;
        if (!in.Next(value) || at + i >= end) return;
        canvas.At(at + i) = value;
        written = std::max(written, at + i + 1);
      }
      x += second;
      std::uint8_t padding;
      if (second % 2 == 1 && !in.Next(padding)) return;
    }
  }
}

// RLE4 into the canvas; x counts pixels (nibbles). The memory starts blank
// and each pixel replaces its own nibble. Runs and blocks are not cut at the
// end of a row, and decoding stops as for RLE8.
void DecodeRle4(RleInput& in, RleCanvas& canvas) {
  const std::int64_t row_nibbles = 2 * canvas.row_bytes();
  const std::int64_t rows = canvas.Rows();
  const std::int64_t end = 2 * canvas.End();  // in nibbles
  std::int64_t x = 0;
  std::int64_t y = 0;
  auto position = [&] { return y * row_nibbles + x; };
  auto put = [&](std::int64_t nibble, std::uint8_t value) {
    std::uint8_t& byte = canvas.At(nibble / 2);
    if (nibble % 2 == 0) {
      byte = static_cast<std::uint8_t>((byte & 0x0F) | (value << 4));
    } else {
      byte = static_cast<std::uint8_t>((byte & 0xF0) | (value & 0x0F));
    }
  };

  std::uint8_t first;
  std::uint8_t second;
  while (in.Next(first) && in.Next(second)) {
    if (first > 0) {  // alternate the two nibbles of `second`, high first
      const std::int64_t at = position();
      for (int i = 0; i < first; ++i) {
        if (at + i >= end) return;
        put(at + i, i % 2 == 0 ? second >> 4 : second & 0x0F);
      }
      x += first;
    } else if (second == 0) {  // end of row
      x = 0;
      if (++y >= rows) return;
    } else if (second == 1) {  // end of bitmap
      return;
    } else if (second == 2) {  // delta over blank pixels
      std::uint8_t dx;
      std::uint8_t dy;
      if (!in.Next(dx) || !in.Next(dy)) return;
      x += dx;
      y += dy;
      if (y >= rows || position() > end) return;
    } else {  // absolute block of `second` pixels, padded to an even byte count
      const std::int64_t at = position();
      const int byte_count = (second + 1) / 2;
      for (int i = 0; i < byte_count; ++i) {
        std::uint8_t value;
        if (!in.Next(value)) return;
        for (int half = 0; half < 2; ++half) {
          const int pixel = 2 * i + half;
          if (pixel >= second) break;  // unused low nibble of the last byte
          if (at + pixel >= end) return;
          put(at + pixel, half == 0 ? value >> 4 : value & 0x0F);
        }
      }
      x += second;
      std::uint8_t padding;
      if (byte_count % 2 == 1 && !in.Next(padding)) return;
    }
  }
}

// Uncompressed rows: one read straight into the pixel memory, or, for rows
// stored top down, one read per row into its place. A file that ends early
// leaves the remaining rows blank.
void ReadUncompressed(Stream& source, const BmpHeaderInfo& info, Image& image) {
  const std::size_t row_bytes = static_cast<std::size_t>(image.row_bytes());
  const int rows = image.height();
  if (info.height > 0) {
    ReadAt(source, info.pixel_data_offset, image.Bits(), row_bytes * rows);
    return;
  }
  if (info.pixel_data_offset >= source.Size()) return;
  source.SetPosition(info.pixel_data_offset);
  for (int y = 0; y < rows; ++y) {
    if (source.Read(image.ScanLine(y), row_bytes) < row_bytes) return;
  }
}

void ReadPixels(Stream& source, const BmpHeaderInfo& info, Image& image) {
  const std::uint32_t compression =
      info.header_kind == HeaderKind::kCore ? 0 : info.compression;
  if (compression == 0) {
    ReadUncompressed(source, info, image);
  } else if (compression == 1 || compression == 2) {
    // A top-down file's rows go straight to their places.
    RleCanvas canvas(image, info.height < 0);
    RleInput in(source, info.pixel_data_offset);
    if (compression == 1) {
      DecodeRle8(in, canvas);
    } else {
      DecodeRle4(in, canvas);
    }
  } else {
    throw BmpReadError(kDataFailed);
  }
}

}  // namespace

void ReportBmpProgress(const Image& image, int percent, const ProgressEvent& progress) {
  ReportProgress(&image, percent, 0, 100, kNoPercent, progress);
}

void ReadBmpImage(Stream& source, Image& image, const ProgressEvent& progress,
                  std::int64_t max_pixels) {
  ReportBmpProgress(image, 0, progress);
  const BmpHeaderInfo info = ReadHeader(source);
  CheckPixelLimit(info.width, std::abs(std::int64_t{info.height}), max_pixels);
  // Run-length data is defined for its own depth only.
  const std::uint32_t compression = info.header_kind == HeaderKind::kCore ? 0 : info.compression;
  if ((compression == 1 && info.bits_per_pixel != 8) ||
      (compression == 2 && info.bits_per_pixel != 4)) {
    throw BmpReadError(kHeaderFailed);
  }
  const ImageFormat format = FormatFor(info.bits_per_pixel);
  std::optional<Palette> palette;
  if (format != ImageFormat::kRgb24) palette = ReadPalette(source, info);
  const int height = info.height < 0 ? -info.height : info.height;
  image.NewImage(info.width, height, format, palette ? &*palette : nullptr, 0, 0);

  ReportBmpProgress(image, 0, progress);
  ReadPixels(source, info, image);
  ReportBmpProgress(image, 100, progress);  // end of the data step
  ReportBmpProgress(image, 100, progress);  // end of the reader
}

std::optional<ImageHeader> ReadBmpImageHeader(Stream& source) {
  BmpHeaderInfo info;
  try {
    info = ReadHeader(source);
  } catch (const BmpReadError&) {
    return std::nullopt;
  }
  const std::uint32_t compression = info.header_kind == HeaderKind::kCore ? 0 : info.compression;
  if (compression > 2) return std::nullopt;
  ImageHeader header;
  header.width = info.width;
  header.height = info.height < 0 ? -info.height : info.height;
  header.format = FormatFor(info.bits_per_pixel);
  const std::int64_t data_start = info.pixel_data_offset;  // from the first byte of the data
  const std::int64_t row_bytes = (std::int64_t{header.width} * info.bits_per_pixel + 31) / 32 * 4;
  // Rows times height can pass 64 bits for a header that declares a giant:
  // the rows present are counted instead.
  const std::int64_t data_bytes = source.Size() - data_start;
  header.complete = compression == 0 ? data_bytes >= 0 && data_bytes / row_bytes >= header.height
                                     : data_bytes >= 1;
  return header;
}

BmpResolution ReadRawResolution(Stream& source) {
  std::uint8_t signature[2];
  const bool in_array =
      ReadAt(source, 0, signature, 2) == 2 && LoadLe16(signature) == kArraySignature;
  const std::int64_t base = in_array ? kArrayHeaderSize : 0;
  const std::uint32_t header_size = ReadLe32At(source, base + 14).value_or(0);
  BmpResolution resolution;
  if (header_size > 24) {
    resolution.x_pixels_per_metre =
        static_cast<std::int32_t>(ReadLe32At(source, base + 38).value_or(0));
  }
  if (header_size > 28) {
    resolution.y_pixels_per_metre =
        static_cast<std::int32_t>(ReadLe32At(source, base + 42).value_or(0));
  }
  source.SetPosition(0);
  return resolution;
}

}  // namespace corvelle
