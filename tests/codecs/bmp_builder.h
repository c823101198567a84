// Builds BMP files byte by byte, so that the tests can make every variant a
// reader meets, and every kind of damage, without sample files.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace corvelle::testing_bmp {

using Bytes = std::vector<std::uint8_t>;

// Appends little-endian fields.
class ByteWriter {
 public:
  ByteWriter& U8(std::uint8_t value) {
    bytes_.push_back(value);
    return *this;
  }
  ByteWriter& U16(std::uint16_t value) { return U8(value & 0xFF).U8(value >> 8); }
  ByteWriter& U32(std::uint32_t value) { return U16(value & 0xFFFF).U16(value >> 16); }
  ByteWriter& I32(std::int32_t value) { return U32(static_cast<std::uint32_t>(value)); }
  ByteWriter& Text(std::string_view text) {
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    return *this;
  }
  ByteWriter& Append(const Bytes& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  ByteWriter& Zeros(std::size_t count) {
    bytes_.insert(bytes_.end(), count, 0);
    return *this;
  }
  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
};

// One BMP file. The info header holds the standard fields that its size
// covers, then `header_tail` (zero-padded) up to its size; a 12-byte header
// is the OS/2 1.x core header with 3-byte palette entries.
struct BmpSpec {
  std::uint32_t header_size = 40;
  std::int32_t width = 1;
  std::int32_t height = 1;
  std::uint16_t planes = 1;
  std::uint16_t bits = 24;
  std::uint32_t compression = 0;
  std::int32_t x_pels_per_metre = 0;
  std::int32_t y_pels_per_metre = 0;
  std::uint32_t colours_used = 0;
  Bytes header_tail;                      // header bytes after the first 40
  Bytes after_header;                     // e.g. bit masks after a 40-byte header
  std::vector<std::uint32_t> palette;     // 0x00RRGGBB entries
  Bytes pixels;
  bool bitmap_array = false;              // starts with an OS/2 "BA" header
  std::optional<std::uint32_t> pixel_offset;  // default: right after the palette
};

inline Bytes BuildBmp(const BmpSpec& spec) {
  const std::uint32_t prefix = spec.bitmap_array ? 14 : 0;
  const bool core = spec.header_size == 12;
  const std::uint32_t entry_size = core ? 3 : 4;
  const std::uint32_t data_offset =
      spec.pixel_offset.value_or(prefix + 14 + spec.header_size +
                                 static_cast<std::uint32_t>(spec.after_header.size()) +
                                 entry_size * static_cast<std::uint32_t>(spec.palette.size()));

  ByteWriter header;
  if (core) {
    header.U32(12).U16(spec.width).U16(spec.height).U16(spec.planes).U16(spec.bits);
  } else {
    ByteWriter fields;
    fields.U32(spec.header_size).I32(spec.width).I32(spec.height).U16(spec.planes).U16(spec.bits)
        .U32(spec.compression).U32(0).I32(spec.x_pels_per_metre).I32(spec.y_pels_per_metre)
        .U32(spec.colours_used).U32(0).Append(spec.header_tail);
    Bytes bytes = fields.bytes();
    bytes.resize(spec.header_size, 0);
    header.Append(bytes);
  }

  ByteWriter file;
  if (spec.bitmap_array) file.Text("BA").U32(0).U32(0).U16(0).U16(0);
  const std::size_t total = data_offset + spec.pixels.size();
  file.Text("BM").U32(static_cast<std::uint32_t>(total)).U16(0).U16(0).U32(data_offset);
  file.Append(header.bytes()).Append(spec.after_header);
  for (std::uint32_t colour : spec.palette) {
    file.U8(colour & 0xFF).U8((colour >> 8) & 0xFF).U8((colour >> 16) & 0xFF);
    if (!core) file.U8(0);
  }
  Bytes bytes = file.bytes();
  // An explicit offset may point anywhere; the pixels then simply follow.
  if (!spec.pixel_offset && bytes.size() < data_offset) bytes.resize(data_offset, 0);
  bytes.insert(bytes.end(), spec.pixels.begin(), spec.pixels.end());
  return bytes;
}

}  // namespace corvelle::testing_bmp
