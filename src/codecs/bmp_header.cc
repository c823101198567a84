#include "codecs/bmp_header.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <optional>
#include <string>

#include "image/byte_reader.h"
#include "image/codec.h"
#include "image/stream.h"

namespace corvelle {
namespace {

constexpr std::uint16_t kBitmapSignature = 0x4D42;  // "BM"
constexpr std::uint16_t kArraySignature = 0x4142;   // "BA", OS/2 bitmap array
constexpr std::size_t kArrayHeaderSize = 14;
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::size_t kMasksInHeaderOffset = 40;   // of the masks inside a larger header
constexpr std::size_t kMasksAfterHeaderSize = 12;  // red, green, blue after a 40-byte one

constexpr std::uint32_t kCompressionBitFields = 3;
constexpr std::uint32_t kCompressionJpeg = 4;
constexpr std::uint32_t kCompressionPng = 5;

constexpr char kCutShort[] = "Bitmap header is cut short";

// The info header's fields as stored, before they are judged.
struct StoredFields {
  std::uint32_t header_size = 0;
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::uint16_t planes = 0;
  std::uint16_t bits = 0;
  std::uint32_t compression = 0;
  std::optional<std::uint32_t> colours_used;
  std::int32_t x_pixels_per_metre = 0;
  std::int32_t y_pixels_per_metre = 0;
};

// The Windows info headers: the only ones that bit fields, 16 and 32 bits
// are read behind.
bool IsWindowsHeaderSize(std::uint32_t size) {
  return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

// OS/2 1.x, then Windows 3.x and OS/2 2.x (16 to 64 bytes), then the later
// Windows headers.
bool IsSupportedHeaderSize(std::uint32_t size) {
  return size == kCoreHeaderSize || (size >= 16 && size <= 64 && size % 4 == 0) || size == 42 ||
         size == 46 || size == 108 || size == 124;
}

bool IsSupportedDepth(int bits, std::uint32_t header_size) {
  if (bits == 1 || bits == 4 || bits == 8 || bits == 24) return true;
  return (bits == 16 || bits == 32) && IsWindowsHeaderSize(header_size);
}

ImageFormat FormatFor(int bits_per_pixel) {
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

// Passes over an OS/2 array prefix and the "BM" signature; returns the
// offset of the "BM".
std::size_t ReadSignature(ByteReader& in) {
  std::uint16_t signature = in.ReadLe16();
  if (signature == kArraySignature) {
    in.Skip(kArrayHeaderSize - 2);
    signature = in.ReadLe16();
  }
  if (in.ran_out() || signature != kBitmapSignature) throw BmpFormatError("Not a bitmap file");
  return in.position() - 2;
}

// The fields that the header's size covers, each present when the size
// reaches past its start. An OS/2 1.x header holds 16-bit sizes.
StoredFields ReadInfoHeader(ByteReader& in) {
  StoredFields f;
  f.header_size = in.ReadLe32();
  if (in.ran_out()) throw BmpFormatError(kCutShort);
  const std::uint32_t size = f.header_size;
  if (!IsSupportedHeaderSize(size)) {
    throw BmpFormatError("Unsupported bitmap header size " + std::to_string(size));
  }
  if (in.remaining() < size - 4) throw BmpFormatError(kCutShort);
  if (size == kCoreHeaderSize) {
    f.width = in.ReadLe16();
    f.height = in.ReadLe16();
    f.planes = in.ReadLe16();
    f.bits = in.ReadLe16();
    return f;
  }
  f.width = static_cast<std::int32_t>(in.ReadLe32());
  f.height = static_cast<std::int32_t>(in.ReadLe32());
  f.planes = in.ReadLe16();
  f.bits = in.ReadLe16();
  if (size > 16) f.compression = in.ReadLe32();
  if (size > 20) in.Skip(4);  // image size
  if (size > 24) f.x_pixels_per_metre = static_cast<std::int32_t>(in.ReadLe32());
  if (size > 28) f.y_pixels_per_metre = static_cast<std::int32_t>(in.ReadLe32());
  if (size > 32) f.colours_used = in.ReadLe32();
  return f;
}

// Refuses what the reader cannot read, each with its own message. The
// compression comes first, as an embedded JPEG or PNG has no depth of its
// own; the size limit before the depth, so that any file declaring a giant
// is refused as one.
void CheckFields(const StoredFields& f, std::int64_t max_pixels) {
  if (f.compression == kCompressionJpeg) {
    throw BmpFormatError("Embedded JPEG data in bitmaps is not supported");
  }
  if (f.compression == kCompressionPng) {
    throw BmpFormatError("Embedded PNG data in bitmaps is not supported");
  }
  if (f.compression > kCompressionBitFields) {
    throw BmpFormatError("Unsupported bitmap compression " + std::to_string(f.compression));
  }
  if (f.width <= 0) throw BmpFormatError("Invalid bitmap width " + std::to_string(f.width));
  // A negative height stands for rows stored top down; the one negative
  // value without a positive counterpart describes no picture.
  if (f.height == 0 || f.height == std::numeric_limits<std::int32_t>::min()) {
    throw BmpFormatError("Invalid bitmap height " + std::to_string(f.height));
  }
  CheckPixelLimit(f.width, std::abs(f.height), max_pixels);
  if (f.planes != 1) {
    throw BmpFormatError("Unsupported number of colour planes " + std::to_string(f.planes));
  }
  if (!IsSupportedDepth(f.bits, f.header_size)) {
    throw BmpFormatError("Unsupported bit depth " + std::to_string(f.bits));
  }
  if (f.compression == 1 && f.bits != 8) {
    throw BmpFormatError("RLE8 compression needs 8 bits per pixel");
  }
  if (f.compression == 2 && f.bits != 4) {
    throw BmpFormatError("RLE4 compression needs 4 bits per pixel");
  }
  if (f.compression == kCompressionBitFields && f.bits != 16 && f.bits != 32) {
    throw BmpFormatError("Bit field compression needs 16 or 32 bits per pixel");
  }
}

// Refuses colour masks that do not describe three separate channels of the
// pixel. Alpha plays no part: it is dropped.
void CheckMasks(const BmpHeader& header) {
  const int bits = header.bits_per_pixel;
  for (std::uint32_t mask : {header.red_mask, header.green_mask, header.blue_mask}) {
    if (mask == 0) throw BmpFormatError("Bit mask is empty");
    if (bits < 32 && (mask >> bits) != 0) throw BmpFormatError("Bit mask exceeds the pixel size");
    const std::uint32_t ones = mask >> std::countr_zero(mask);
    if ((ones & (ones + 1)) != 0) throw BmpFormatError("Bit mask is not contiguous");
  }
  if ((header.red_mask & header.green_mask) != 0 || (header.red_mask & header.blue_mask) != 0 ||
      (header.green_mask & header.blue_mask) != 0) {
    throw BmpFormatError("Bit masks overlap");
  }
}

// The masks of 16- and 32-bit pixels: bit fields inside a header larger than
// 40 bytes or right after a 40-byte one, else the defaults.
void ReadMasks(ByteReader& in, std::size_t info_start, BmpHeader& header) {
  if (header.compression == BmpCompression::kBitFields) {
    const bool inside = header.header_size > 40;
    in.Seek(info_start + (inside ? kMasksInHeaderOffset : header.header_size));
    if (!inside && in.remaining() < kMasksAfterHeaderSize) throw BmpFormatError(kCutShort);
    header.red_mask = in.ReadLe32();
    header.green_mask = in.ReadLe32();
    header.blue_mask = in.ReadLe32();
  } else if (header.bits_per_pixel == 16) {  // 5-5-5
    header.red_mask = 0x7C00;
    header.green_mask = 0x03E0;
    header.blue_mask = 0x001F;
  } else {
    header.red_mask = 0xFF0000;
    header.green_mask = 0x00FF00;
    header.blue_mask = 0x0000FF;
  }
  CheckMasks(header);
}

// The palette entries that lie between the header and the pixel data, and
// inside the bytes: 3 bytes each (blue, green, red) behind an OS/2 1.x
// header, 4 behind the others.
std::vector<std::uint32_t> ReadPalette(std::span<const std::uint8_t> bytes, std::size_t start,
                                       const BmpHeader& header, std::uint64_t count) {
  const std::size_t entry_size = header.header_size == kCoreHeaderSize ? 3 : 4;
  const std::uint64_t end = std::min<std::uint64_t>(header.data_offset, bytes.size());
  count = std::min<std::uint64_t>(count, end > start ? (end - start) / entry_size : 0);
  std::vector<std::uint32_t> palette;
  palette.reserve(std::max<std::size_t>(2, count));
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = bytes.data() + start + entry_size * i;
    palette.push_back((std::uint32_t{entry[2]} << 16) | (std::uint32_t{entry[1]} << 8) | entry[0]);
  }
  if (header.bits_per_pixel == 1) {
    if (palette.empty()) palette.push_back(0x000000);
    if (palette.size() == 1) palette.push_back(0xFFFFFF);
  }
  return palette;
}

BmpCompression CompressionOf(std::uint32_t stored) {
  switch (stored) {
    case 1:
      return BmpCompression::kRle8;
    case 2:
      return BmpCompression::kRle4;
    case kCompressionBitFields:
      return BmpCompression::kBitFields;
    default:
      return BmpCompression::kNone;
  }
}

}  // namespace

std::optional<BmpDeclaredSize> ReadBmpDeclaredSize(std::span<const std::uint8_t> bytes) {
  ByteReader in(bytes);
  try {
    ReadSignature(in);
  } catch (const BmpFormatError&) {
    return std::nullopt;
  }
  in.Skip(kFileHeaderSize - 2);
  const std::uint32_t header_size = in.ReadLe32();
  std::int64_t width = 0, height = 0;
  if (header_size == kCoreHeaderSize) {
    width = in.ReadLe16();
    height = in.ReadLe16();
  } else if (header_size >= 16) {
    width = static_cast<std::int32_t>(in.ReadLe32());
    height = std::abs(std::int64_t{static_cast<std::int32_t>(in.ReadLe32())});
  }
  if (in.ran_out() || width <= 0 || height <= 0) return std::nullopt;
  return BmpDeclaredSize{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

BmpHeader ParseBmpHeader(std::span<const std::uint8_t> bytes, std::int64_t max_pixels) {
  ByteReader in(bytes);
  const std::size_t signature_offset = ReadSignature(in);
  in.Skip(4 + 2 + 2);  // file size, two hot-spot words
  const std::uint32_t data_offset = in.ReadLe32();
  const std::size_t info_start = in.position();
  const StoredFields fields = ReadInfoHeader(in);
  CheckFields(fields, max_pixels);

  BmpHeader header;
  header.width = static_cast<int>(fields.width);
  header.height = static_cast<int>(std::abs(fields.height));
  header.top_down = fields.height < 0;
  header.bits_per_pixel = fields.bits;
  header.compression = CompressionOf(fields.compression);
  header.format = FormatFor(fields.bits);
  header.header_size = fields.header_size;
  header.data_offset = data_offset;
  // At most (2^31 - 1) * 32 + 31 bits: no overflow in 64 bits.
  header.stride = (std::uint64_t(header.width) * fields.bits + 31) / 32 * 4;
  header.x_pixels_per_metre = fields.x_pixels_per_metre;
  header.y_pixels_per_metre = fields.y_pixels_per_metre;
  if (fields.bits == 16 || fields.bits == 32) {
    ReadMasks(in, info_start, header);
  } else if (fields.bits <= 8) {
    const std::uint32_t full = 1u << fields.bits;
    const std::uint32_t used = fields.colours_used.value_or(0);
    header.palette = ReadPalette(bytes, signature_offset + kFileHeaderSize + fields.header_size,
                                 header, used == 0 ? full : std::min(used, full));
  }
  return header;
}

BmpHeader ReadBmpHeader(Stream& stream, std::int64_t max_pixels) {
  std::vector<std::uint8_t> bytes(kBmpHeaderBytes);
  bytes.resize(stream.Read(bytes.data(), bytes.size()));
  return ParseBmpHeader(bytes, max_pixels);
}

}  // namespace corvelle
