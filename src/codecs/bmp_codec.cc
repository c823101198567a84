#include "codecs/bmp_codec.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "codecs/bmp_extended_reader.h"
#include "codecs/bmp_reader.h"
#include "image/registry.h"
#include "image/resolution.h"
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

// A header's pixels per metre in dots per inch, kept to the low 16 bits
// that the setters take.
std::uint16_t DpiFromPixelsPerMetre(std::int32_t pixels_per_metre) {
  return static_cast<std::uint16_t>(PixelsPerMetreToDpi(pixels_per_metre));
}

// Everything from the stream's position to its end, as a stream of its own.
MemoryStream CopyRest(Stream& stream) {
  const std::int64_t available = std::max<std::int64_t>(stream.Size() - stream.Position(), 0);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(available));
  bytes.resize(stream.Read(bytes.data(), bytes.size()));
  return MemoryStream(std::move(bytes));
}

// The pixel format of the image that the extended reader's pixels fill.
ImageFormat FormatOf(ExtendedBmpPixels pixels) {
  switch (pixels) {
    case ExtendedBmpPixels::kRgb24:
      return ImageFormat::kRgb24;
    case ExtendedBmpPixels::kMono1:
      return ImageFormat::kMono1;
    default:
      return ImageFormat::kPalette8;
  }
}

// Loads what the first reader refused: bit fields, 16- and 32-bit pixels,
// the larger Windows headers and top-down rows of any depth.
void LoadExtended(Stream& source, Image& image, const ProgressEvent& progress,
                  std::int64_t max_pixels) {
  source.SetPosition(0);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max<std::int64_t>(source.Size(), 0)));
  bytes.resize(source.Read(bytes.data(), bytes.size()));
  ReportBmpProgress(image, 5, progress);
  try {
    const ExtendedBmpHeader header = ReadExtendedBmpHeader(bytes.data(), bytes.size(), max_pixels);
    Palette palette;
    palette.count = static_cast<std::uint16_t>(std::min<std::size_t>(header.palette.size(), 256));
    for (std::size_t i = 0; i < palette.count; ++i) {
      palette.entries[i] = {static_cast<std::uint8_t>(header.palette[i] >> 16),
                            static_cast<std::uint8_t>(header.palette[i] >> 8),
                            static_cast<std::uint8_t>(header.palette[i]), 0};
    }
    const ImageFormat format = FormatOf(header.pixels);
    image.NewImage(header.width, header.height, format,
                   format == ImageFormat::kRgb24 ? nullptr : &palette, 0, 0);
    DecodeExtendedBmp(bytes.data(), bytes.size(), header, [&](int y) { return image.ScanLine(y); });
  } catch (const BmpFormatError& error) {
    throw ImageError(std::string("Cannot read bitmap: ") + error.what());
  }
  ReportBmpProgress(image, 95, progress);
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
  // Offsets in a BMP count from its first byte: data that does not start the
  // stream is read from a copy that does.
  MemoryStream copy;
  Stream* source = &stream;
  if (stream.Position() != 0) {
    copy = CopyRest(stream);
    source = &copy;
  }
  const BmpResolution resolution = ReadRawResolution(*source);
  try {
    ReadBmpImage(*source, image, progress, options.max_pixels);
  } catch (const PictureTooLargeError&) {
    throw;  // the other reader would refuse it too
  } catch (const std::exception&) {
    LoadExtended(*source, image, progress, options.max_pixels);
  }
  image.SetXDpi(DpiFromPixelsPerMetre(resolution.x_pixels_per_metre));
  image.SetYDpi(DpiFromPixelsPerMetre(resolution.y_pixels_per_metre));
  ReportBmpProgress(image, 100, progress);
  return ReadResult{{image.width(), image.height()}, image.format(), Orientation::kUpright};
}

std::optional<ImageHeader> BmpCodec::ReadHeader(Stream& stream) const {
  MemoryStream copy;
  Stream* source = &stream;
  if (stream.Position() != 0) {
    copy = CopyRest(stream);
    source = &copy;
  }
  if (std::optional<ImageHeader> header = ReadBmpImageHeader(*source)) return header;

  // What the own reader refuses goes to the extended reader, whose header
  // and palette lie within the first bytes of the file.
  constexpr std::size_t kHeaderBytes = 14 + 124 + 12 + 256 * 4;
  std::vector<std::uint8_t> bytes(kHeaderBytes);
  source->SetPosition(0);
  bytes.resize(source->Read(bytes.data(), bytes.size()));
  try {
    const ExtendedBmpHeader extended = ReadExtendedBmpHeader(bytes.data(), bytes.size());
    ImageHeader header;
    header.width = extended.width;
    header.height = extended.height;
    header.format = FormatOf(extended.pixels);
    const bool run_length = extended.compression == 1 || extended.compression == 2;
    const std::uint64_t data_end =
        extended.data_offset +
        (run_length ? 1 : extended.stride * static_cast<std::uint64_t>(extended.height));
    header.complete = static_cast<std::uint64_t>(std::max<std::int64_t>(source->Size(), 0)) >=
                      data_end;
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
  const std::size_t image_bytes =
      image.empty() ? 0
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
