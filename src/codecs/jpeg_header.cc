#include "codecs/jpeg_header.h"

#include <cstring>

#include "codecs/jpeg_codec.h"
#include "image/stream.h"

namespace corvelle {

namespace {

// The first Exif block among the segments that libjpeg kept so far.
std::span<const std::uint8_t> FirstExifBlock(const jpeg_decompress_struct& info) {
  static constexpr JOCTET kExifName[] = {'E', 'x', 'i', 'f', 0, 0};
  for (jpeg_saved_marker_ptr marker = info.marker_list; marker != nullptr; marker = marker->next) {
    if (marker->marker == kExifMarker && marker->data_length >= sizeof kExifName &&
        std::memcmp(marker->data, kExifName, sizeof kExifName) == 0) {
      return {marker->data, marker->data_length};
    }
  }
  return {};
}

// What libjpeg held when the data ended early. After that it reads the
// made-up end-of-image marker: the segment it was in the middle of is
// completed from those bytes (0xFF, 0xD9) and then the reading stops.
struct AtDataEnd {
  bool reached = false;
  JDIMENSION width = 0;
  JDIMENSION height = 0;
  std::span<const std::uint8_t> exif;
};

void NoteDataEnd(j_decompress_ptr info, void* context) {
  *static_cast<AtDataEnd*>(context) = {true, info->image_width, info->image_height,
                                       FirstExifBlock(*info)};
}

// As JpegCodec::ReadPicture asks libjpeg for it: gray stays gray, YCbCr and
// RGB become colour, and libjpeg converts nothing else.
std::optional<ImageFormat> DecodedFormat(J_COLOR_SPACE space) {
  switch (space) {
    case JCS_GRAYSCALE:
      return ImageFormat::kGray8;
    case JCS_YCbCr:
    case JCS_RGB:
      return ImageFormat::kRgb24;
    default:
      return std::nullopt;
  }
}

bool EndsWithEndOfImage(Stream& stream, std::int64_t start) {
  const std::int64_t size = stream.Size();
  if (size - start < 4) return false;
  std::uint8_t last[2];
  stream.SetPosition(size - 2);
  return stream.Read(last, 2) == 2 && last[0] == 0xFF && last[1] == JPEG_EOI;
}

}  // namespace

JpegHeader ReadJpegHeader(JpegDecompression& jpeg, Stream& stream, JpegExif exif) {
  jpeg_decompress_struct& info = jpeg.info();
  AtDataEnd end;
  JpegHeader header;
  header.read = jpeg.TryRun([&] {
    jpeg_create_decompress(&info);
    UseStreamSource(&info, stream);
    SetDataEndCall(&info, NoteDataEnd, &end);
    if (exif == JpegExif::kKept) jpeg_save_markers(&info, kExifMarker, 0xFFFF);
    jpeg_read_header(&info, TRUE);
  });
  SetDataEndCall(&info, nullptr, nullptr);
  if (header.read) header.format = DecodedFormat(info.jpeg_color_space);
  // A side that libjpeg was still reading when the data ended took on a
  // made-up byte (0xFF or 0xD9, never 0), and so changed afterwards.
  const bool size_from_data =
      !end.reached || (end.width == info.image_width && end.height == info.image_height);
  if (size_from_data && info.image_width > 0 && info.image_height > 0) {
    header.width = info.image_width;
    header.height = info.image_height;
  }
  // Segments are kept once read whole, so a block kept after the data ended
  // holds made-up bytes.
  header.exif = end.reached ? end.exif : FirstExifBlock(info);
  return header;
}

std::optional<ImageHeader> JpegCodec::ReadHeader(Stream& stream) const {
  const std::int64_t start = stream.Position();
  JpegDecompression jpeg;
  const JpegHeader header = ReadJpegHeader(jpeg, stream, JpegExif::kSkipped);
  if (jpeg.StreamFailed()) jpeg.ThrowFailure();
  if (!header.read || !header.format) return std::nullopt;
  ImageHeader result;
  result.width = static_cast<int>(header.width);
  result.height = static_cast<int>(header.height);
  result.format = *header.format;
  result.complete = EndsWithEndOfImage(stream, start);
  return result;
}

}  // namespace corvelle
