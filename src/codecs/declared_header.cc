#include "codecs/declared_header.h"

#include <cstdint>
#include <cstring>
#include <optional>

#include "codecs/bmp_header.h"
#include "codecs/declared_parts.h"
#include "codecs/jpeg_codec.h"
#include "codecs/jpeg_header.h"
#include "image/byte_reader.h"
#include "image/stream.h"
#include "platform/errors.h"

namespace corvelle {

namespace {

// Enough of a BMP for its size: an OS/2 bitmap-array header, the file
// header, the info header's size and the two size fields.
constexpr std::size_t kBmpSizeBytes = 14 + 14 + 4 + 8;

// The most chunks (PNG, WebP) passed over on the way to an Exif chunk: the
// few that come before the picture's data in any real file, and a bound on
// the reads that a hostile one can ask for.
constexpr int kMostChunks = 1024;

// The most bytes of a GIF's extension blocks walked over to the first
// frame's descriptor.
constexpr std::int64_t kMostGifExtensionBytes = std::int64_t{1} << 20;

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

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

void SetSize(DeclaredHeader& header, std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0) return;
  header.width = width;
  header.height = height;
}

// The size of the IHDR chunk that follows the signature, and the Exif block
// of an eXIf chunk among the chunks before the image data.
DeclaredHeader ReadPngHeader(Stream& stream, std::int64_t start) {
  std::uint8_t head[24];
  if (ReadUpTo(stream, start, head, sizeof head) < sizeof head ||
      std::memcmp(head + 12, "IHDR", 4) != 0)
    return {};
  DeclaredHeader header;
  const std::uint32_t width = LoadBe32(head + 16);
  const std::uint32_t height = LoadBe32(head + 20);
  // PNG allows no side above 2^31 - 1.
  if (width <= 0x7FFFFFFF && height <= 0x7FFFFFFF) SetSize(header, width, height);
  std::int64_t at = start + sizeof kPngSignature;
  for (int i = 0; i < kMostChunks; ++i) {
    std::uint8_t chunk[8];
    if (ReadUpTo(stream, at, chunk, sizeof chunk) < sizeof chunk) break;
    const std::uint32_t length = LoadBe32(chunk);
    const std::uint8_t* type = chunk + 4;
    if (length > 0x7FFFFFFF || std::memcmp(type, "IDAT", 4) == 0 ||
        std::memcmp(type, "IEND", 4) == 0)
      break;
    if (std::memcmp(type, "eXIf", 4) == 0) {
      if (length <= kLargestExifBlock)
        header.exif = ExifBlockOfTiffData(ReadBytesAt(stream, at + 8, length));
      break;
    }
    at += 12 + std::int64_t{length};
  }
  return header;
}

// The logical screen's size, or where the screen declares none, the first
// frame's extent, which reading takes for it.
DeclaredHeader ReadGifHeader(Stream& stream, std::int64_t start) {
  std::uint8_t head[13];
  if (ReadUpTo(stream, start, head, sizeof head) < sizeof head) return {};
  DeclaredHeader header;
  SetSize(header, LoadLe16(head + 6), LoadLe16(head + 8));
  if (header.width > 0) return header;
  std::int64_t at = start + sizeof head;
  if ((head[10] & 0x80) != 0) at += 3 << ((head[10] & 7) + 1);  // the global colour table
  const std::int64_t end = at + kMostGifExtensionBytes;
  while (at < end) {
    std::uint8_t record = 0;
    if (ReadUpTo(stream, at, &record, 1) < 1) break;
    if (record == 0x2C) {
      std::uint8_t frame[8];
      if (ReadUpTo(stream, at + 1, frame, sizeof frame) < sizeof frame) break;
      const std::uint32_t width = LoadLe16(frame + 4);
      const std::uint32_t height = LoadLe16(frame + 6);
      if (width > 0 && height > 0) SetSize(header, LoadLe16(frame) + width, LoadLe16(frame + 2) + height);
      break;
    }
    if (record != 0x21) break;
    // An extension: its label, then blocks of data up to one of size 0.
    at += 2;
    std::uint8_t size = 1;
    while (size != 0 && at < end) {
      if (ReadUpTo(stream, at, &size, 1) < 1) return header;
      at += 1 + size;
    }
  }
  return header;
}

std::uint32_t LoadLe24(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
}

// The size from the first chunk (the extended header's canvas, or the
// lossy or lossless bitstream's own header), and the Exif block of an
// EXIF chunk, which only an extended file has.
DeclaredHeader ReadWebpHeader(Stream& stream, std::int64_t start) {
  std::uint8_t riff[12];
  if (ReadUpTo(stream, start, riff, sizeof riff) < sizeof riff) return {};
  const std::int64_t end = start + 8 + std::int64_t{LoadLe32(riff + 4)};
  DeclaredHeader header;
  std::int64_t at = start + sizeof riff;
  for (int i = 0; i < kMostChunks && at + 8 <= end; ++i) {
    std::uint8_t chunk[8 + 10] = {};
    const std::size_t got = ReadUpTo(stream, at, chunk, sizeof chunk);
    if (got < 8) break;
    const std::uint8_t* tag = chunk;
    const std::uint32_t size = LoadLe32(chunk + 4);
    const std::uint8_t* payload = chunk + 8;
    const std::size_t have = got - 8;
    if (i == 0) {
      if (std::memcmp(tag, "VP8X", 4) == 0) {
        if (have >= 10) SetSize(header, LoadLe24(payload + 4) + 1, LoadLe24(payload + 7) + 1);
      } else if (std::memcmp(tag, "VP8 ", 4) == 0) {
        // A frame tag of 3 bytes, the start code, then 14-bit sides.
        if (have >= 10 && payload[3] == 0x9D && payload[4] == 0x01 && payload[5] == 0x2A)
          SetSize(header, LoadLe16(payload + 6) & 0x3FFF, LoadLe16(payload + 8) & 0x3FFF);
        return header;
      } else if (std::memcmp(tag, "VP8L", 4) == 0) {
        // The signature byte, then the sides less one in 14 bits each.
        if (have >= 5 && payload[0] == 0x2F) {
          const std::uint32_t bits = LoadLe32(payload + 1);
          SetSize(header, (bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
        }
        return header;
      } else {
        return header;
      }
    } else if (std::memcmp(tag, "EXIF", 4) == 0) {
      if (size <= kLargestExifBlock) header.exif = ExifBlockOfTiffData(ReadBytesAt(stream, at + 8, size));
      break;
    }
    at += 8 + std::int64_t{size} + (size & 1);
  }
  return header;
}

bool IsHeifFileType(const std::uint8_t* bytes, std::size_t count) {
  // A file-type box: its size, "ftyp", the major brand, a minor version,
  // then compatible brands to the end of the box.
  if (count < 16 || std::memcmp(bytes + 4, "ftyp", 4) != 0) return false;
  const std::size_t end = std::min<std::size_t>(count, LoadBe32(bytes));
  static constexpr const char* kBrands[] = {"heic", "heix", "heim", "heis", "hevc", "hevx",
                                            "hevm", "hevs", "mif1", "msf1", "avif", "avis"};
  const auto known = [](const std::uint8_t* brand) {
    for (const char* name : kBrands)
      if (std::memcmp(brand, name, 4) == 0) return true;
    return false;
  };
  if (known(bytes + 8)) return true;
  for (std::size_t at = 16; at + 4 <= end; at += 4)
    if (known(bytes + at)) return true;
  return false;
}

}  // namespace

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

std::vector<std::uint8_t> ReadBytesAt(Stream& stream, std::int64_t offset, std::size_t count) {
  // No more room than the data holds, whatever `count` says.
  std::int64_t available = 0;
  try {
    available = std::max<std::int64_t>(stream.Size() - offset, 0);
  } catch (const FileError&) {
  }
  std::vector<std::uint8_t> bytes(std::min<std::size_t>(count, static_cast<std::uint64_t>(available)));
  bytes.resize(ReadUpTo(stream, offset, bytes.data(), bytes.size()));
  return bytes;
}

std::vector<std::uint8_t> ExifBlockOfTiffData(std::span<const std::uint8_t> data) {
  static constexpr std::uint8_t kName[6] = {'E', 'x', 'i', 'f', 0, 0};
  if (data.size() >= sizeof kName && std::memcmp(data.data(), kName, sizeof kName) == 0)
    data = data.subspan(sizeof kName);
  if (data.size() < 8 || data.size() > kLargestExifBlock - sizeof kName) return {};
  if (std::memcmp(data.data(), "II*\0", 4) != 0 && std::memcmp(data.data(), "MM\0*", 4) != 0)
    return {};
  std::vector<std::uint8_t> block(std::begin(kName), std::end(kName));
  block.insert(block.end(), data.begin(), data.end());
  return block;
}

DeclaredHeader ReadDeclaredHeader(Stream& stream) {
  std::int64_t start = 0;
  try {
    start = stream.Position();
  } catch (const FileError&) {
    return {};
  }
  std::uint8_t head[64];
  const std::size_t count = ReadUpTo(stream, start, head, sizeof head);
  if (count < 2) return {};
  if (head[0] == 0xFF && head[1] == 0xD8) return ReadJpegSize(stream, start);
  if (head[0] == 'B' && (head[1] == 'M' || head[1] == 'A')) return ReadBmpSize(stream, start);
  if (count >= 8 && std::memcmp(head, kPngSignature, 8) == 0) return ReadPngHeader(stream, start);
  if (count >= 6 && (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0))
    return ReadGifHeader(stream, start);
  if (count >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WEBP", 4) == 0)
    return ReadWebpHeader(stream, start);
  if (count >= 4 && ((head[0] == 'I' && head[1] == 'I' && head[3] == 0 && (head[2] == 42 || head[2] == 43)) ||
                     (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && (head[3] == 42 || head[3] == 43))))
    return ReadTiffDeclaredHeader(stream, start);
  if (IsHeifFileType(head, count)) return ReadHeifDeclaredHeader(stream, start);
  return {};
}

}  // namespace corvelle
