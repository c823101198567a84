#include "codecs/declared_header.h"

#include <cstdint>
#include <optional>

#include "codecs/bmp_header.h"
#include "codecs/jpeg_header.h"
#include "image/stream.h"
#include "platform/errors.h"

namespace corvelle {

namespace {

// Enough of a BMP for its size: an OS/2 bitmap-array header, the file
// header, the info header's size and the two size fields.
constexpr std::size_t kBmpSizeBytes = 14 + 14 + 4 + 8;

// Up to `count` bytes from `offset`; fewer at the end or where the stream
// fails.
std::size_t ReadUpTo(Stream& stream, std::int64_t offset, std::uint8_t* buffer, std::size_t count) {
  std::size_t got = 0;
  try {
    stream.SetPosition(offset);
    while (got < count) {
      const std::size_t read = stream.Read(buffer + got, count - got);
      if (read == 0) break;
      got += read;
    }
  } catch (const FileError&) {
    // What was read before the failure is all there is.
  }
  return got;
}

DeclaredHeader ReadBmpSize(Stream& stream, std::int64_t start) {
  std::uint8_t head[kBmpSizeBytes];
  const std::size_t count = ReadUpTo(stream, start, head, sizeof head);
  DeclaredHeader header;
  if (const std::optional<BmpDeclaredSize> size = ReadBmpDeclaredSize({head, count})) {
    header.width = size->width;
    header.height = size->height;
  }
  return header;
}

// The stream's failures stay in `jpeg`.
DeclaredHeader ReadJpegSize(Stream& stream, std::int64_t start) {
  try {
    stream.SetPosition(start);
  } catch (const FileError&) {
    return {};
  }
  JpegDecompression jpeg;
  const JpegHeader read = ReadJpegHeader(jpeg, stream, JpegExif::kKept);
  DeclaredHeader header;
  header.width = read.width;
  header.height = read.height;
  header.exif.assign(read.exif.begin(), read.exif.end());
  return header;
}

}  // namespace

DeclaredHeader ReadDeclaredHeader(Stream& stream) {
  const std::int64_t start = stream.Position();
  std::uint8_t signature[2];
  if (ReadUpTo(stream, start, signature, 2) < 2) return {};
  if (signature[0] == 0xFF && signature[1] == 0xD8) return ReadJpegSize(stream, start);
  if (signature[0] == 'B' && (signature[1] == 'M' || signature[1] == 'A'))
    return ReadBmpSize(stream, start);
  return {};
}

}  // namespace corvelle
