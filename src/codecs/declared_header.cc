#include "codecs/declared_header.h"

#include <cstdint>

#include "codecs/jpeg_header.h"
#include "image/stream.h"
#include "platform/errors.h"

namespace corvelle {

namespace {

// The OS/2 bitmap-array header before a bitmap's own file header.
constexpr std::int64_t kArrayHeaderSize = 14;
// The file header, the info header's size and the size fields after it.
constexpr std::size_t kBmpSizeBytes = 26;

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

std::uint32_t Le32(const std::uint8_t* bytes) {
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void SetSize(DeclaredHeader& header, std::int64_t width, std::int64_t height) {
  if (width <= 0 || height <= 0 || width > UINT32_MAX || height > UINT32_MAX) return;
  header.width = static_cast<std::uint32_t>(width);
  header.height = static_cast<std::uint32_t>(height);
}

// The sizes of a BMP's info header, judged no further: an OS/2 1.x header
// holds 16-bit ones, every other header 32-bit ones with a negative height
// for rows stored top down.
DeclaredHeader ReadBmpSize(Stream& stream, std::int64_t start) {
  std::uint8_t head[kBmpSizeBytes];
  const std::size_t count = ReadUpTo(stream, start, head, sizeof head);
  DeclaredHeader header;
  if (count < 18 || head[0] != 'B' || head[1] != 'M') return header;
  const std::uint32_t header_size = Le32(head + 14);
  if (header_size == 12 && count >= 22) {
    SetSize(header, head[18] | head[19] << 8, head[20] | head[21] << 8);
  } else if (header_size >= 16 && count >= 26) {
    const std::int64_t height = static_cast<std::int32_t>(Le32(head + 22));
    SetSize(header, static_cast<std::int32_t>(Le32(head + 18)), height < 0 ? -height : height);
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
  if (signature[0] == 'B' && signature[1] == 'M') return ReadBmpSize(stream, start);
  if (signature[0] == 'B' && signature[1] == 'A') return ReadBmpSize(stream, start + kArrayHeaderSize);
  return {};
}

}  // namespace corvelle
