#include "codecs/bmp_codec.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "codecs/bmp_header.h"
#include "codecs/bmp_reader.h"
#include "image/registry.h"
#include "image/stream.h"

namespace corvelle {
namespace {

constexpr std::uint32_t kHeadersSize = 14 + 40;  // file header + info header

// Little-endian fields appended to a byte buffer.
class LittleEndianBytes {
 public:
  void U16(std::uint16_t value) {
    bytes_.push_back(static_cast<std::uint8_t>(value));
    bytes_.push_back(static_cast<std::uint8_t>(value >> 8));
  }
  void U32(std::uint32_t value) {
    U16(static_cast<std::uint16_t>(value));
    U16(static_cast<std::uint16_t>(value >> 16));
  }
  void Byte(std::uint8_t value) { bytes_.push_back(value); }
  void WriteTo(Stream& stream) const { stream.WriteBuffer(bytes_.data(), bytes_.size()); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// The BMP that begins at the stream's position, as a stream whose offset 0
// is its first byte: the stream itself when it stands at 0, else a copy of
// the rest of it in `copy`. Offsets in a BMP count from its first byte.
Stream& FromItsStart(Stream& stream, MemoryStream& copy) {
  if (stream.Position() == 0) return stream;
  const std::int64_t available = std::max<std::int64_t>(stream.Size() - stream.Position(), 0);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(available));
  bytes.resize(stream.Read(bytes.data(), bytes.size()));
  copy = MemoryStream(std::move(bytes));
  return copy;
}

// Whether `size` bytes from the first one hold all the pixel data that the
// header announces: every row of uncompressed data, at least one byte of
// run-length data.
bool HoldsAllPixelData(const BmpHeader& header, std::int64_t size) {
  if (size < 0 || header.data_offset > static_cast<std::uint64_t>(size)) return false;
  const std::uint64_t data_bytes = static_cast<std::uint64_t>(size) - header.data_offset;
  if (header.compression == BmpCompression::kRle8 || header.compression == BmpCompression::kRle4) {
    return data_bytes >= 1;
  }
  // Rows times height can pass 64 bits for a header that declares a giant:
  // the rows present are counted instead.
  return data_bytes / header.stride >= static_cast<std::uint64_t>(header.height);
}

}  // namespace

void RegisterBmpCodec() { RegisterCodec("BMP", "Bitmap file", std::make_shared<BmpCodec>()); }

bool BmpCodec::CanRead(Stream& stream) const {
  const std::int64_t start = stream.Position();
  std::uint8_t signature[2];
  const std::size_t count = stream.Read(signature, 2);
  stream.SetPosition(start);
  return count == 2 && signature[0] == 'B' && signature[1] == 'M';
}

void BmpCodec::Read(Stream& stream, Image& image, const ProgressEvent& progress) const {
  ReadPicture(stream, image, ReadOptions{}, progress);
}

ReadResult BmpCodec::ReadPicture(Stream& stream, Image& image, const ReadOptions& options,
                                 const ProgressEvent& progress) const {
  ReportBmpProgress(image, 0, progress);
  MemoryStream copy;
  try {
    ReadBmp(FromItsStart(stream, copy), image, progress, options.max_pixels);
  } catch (const BmpFormatError& error) {
    throw ImageError(std::string("Cannot read bitmap: ") + error.what());
  }
  ReportBmpProgress(image, 100, progress);
  return ReadResult{{image.width(), image.height()}, image.format(), Orientation::kUpright};
}

std::optional<ImageHeader> BmpCodec::ReadHeader(Stream& stream) const {
  const std::int64_t start = stream.Position();
  try {
    const BmpHeader bmp = ReadBmpHeader(stream);
    ImageHeader header;
    header.width = bmp.width;
    header.height = bmp.height;
    header.format = bmp.format;
    header.complete = HoldsAllPixelData(bmp, stream.Size() - start);
    return header;
  } catch (const BmpFormatError&) {
    return std::nullopt;
  }
}

// The file written, with P the palette bytes (4 per entry of the image's
// palette, none for Rgb24) and S the pixel bytes (Height × RowBytes):
//   0   "BM"
//   2   file size, 54 + P + S
//   6   two reserved 16-bit words, 0
//   10  pixel-data offset, 54 + P
//   14  the 40-byte info header as held
//   54  the colour table as held (blue, green, red, 0 per entry)
//   54 + P  the rows as held, bottom row first
void BmpCodec::Write(const Image& image, Stream& stream, const ProgressEvent& progress) const {
  ReportBmpProgress(image, 0, progress);
  const BitmapInfo& info = image.bitmap_info();
  const bool has_palette = !image.empty() && image.format() != ImageFormat::kRgb24;
  const std::uint32_t palette_entries =
      has_palette ? std::min<std::uint32_t>(image.palette().count, 256) : 0;
  const std::uint32_t palette_bytes = 4 * palette_entries;
  const std::size_t image_bytes = image.empty() ? 0
                                                : static_cast<std::size_t>(image.height()) *
                                                      static_cast<std::size_t>(image.row_bytes());

  LittleEndianBytes file_header;
  file_header.Byte('B');
  file_header.Byte('M');
  file_header.U32(static_cast<std::uint32_t>(kHeadersSize + palette_bytes + image_bytes));
  file_header.U16(0);
  file_header.U16(0);
  file_header.U32(kHeadersSize + palette_bytes);
  file_header.WriteTo(stream);
  ReportBmpProgress(image, 5, progress);

  const BitmapInfoHeader& header = info.header;
  LittleEndianBytes info_header;
  info_header.U32(header.size);
  info_header.U32(static_cast<std::uint32_t>(header.width));
  info_header.U32(static_cast<std::uint32_t>(header.height));
  info_header.U16(header.planes);
  info_header.U16(header.bit_count);
  info_header.U32(header.compression);
  info_header.U32(header.size_image);
  info_header.U32(static_cast<std::uint32_t>(header.x_pixels_per_metre));
  info_header.U32(static_cast<std::uint32_t>(header.y_pixels_per_metre));
  info_header.U32(header.colours_used);
  info_header.U32(header.colours_important);
  info_header.WriteTo(stream);
  ReportBmpProgress(image, 10, progress);

  LittleEndianBytes colour_table;
  for (std::uint32_t i = 0; i < palette_entries; ++i) {
    colour_table.Byte(info.colours[i].blue);
    colour_table.Byte(info.colours[i].green);
    colour_table.Byte(info.colours[i].red);
    colour_table.Byte(info.colours[i].reserved);
  }
  if (palette_bytes > 0) colour_table.WriteTo(stream);
  if (image_bytes > 0) stream.WriteBuffer(image.Bits(), image_bytes);
  ReportBmpProgress(image, 100, progress);
}

}  // namespace corvelle
