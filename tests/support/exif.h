// Exif blocks for JPEG test files, built byte by byte: an APP1 segment with an
// Orientation tag, and a way to put it into a JPEG file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/files.h"

namespace corvelle::test {

using ExifBytes = std::vector<std::uint8_t>;

// The contents of an APP1 segment: "Exif", two zeros, then a TIFF header in
// the given byte order whose first image directory holds one entry, the
// Orientation tag (0x0112, one SHORT) with `orientation`.
inline ExifBytes OrientationExif(int orientation, bool little_endian = false) {
  ExifBytes bytes = {'E', 'x', 'i', 'f', 0, 0};
  auto u16 = [&](unsigned value) {
    const auto high = static_cast<std::uint8_t>(value >> 8);
    const auto low = static_cast<std::uint8_t>(value);
    bytes.push_back(little_endian ? low : high);
    bytes.push_back(little_endian ? high : low);
  };
  auto u32 = [&](unsigned value) {
    if (little_endian) {
      u16(value & 0xFFFF);
      u16(value >> 16);
    } else {
      u16(value >> 16);
      u16(value & 0xFFFF);
    }
  };
  const std::uint8_t order = little_endian ? 'I' : 'M';
  bytes.push_back(order);
  bytes.push_back(order);
  u16(42);
  u32(8);       // the first directory follows the header
  u16(1);       // one entry
  u16(0x0112);  // Orientation
  u16(3);       // SHORT
  u32(1);       // one value, held in the entry
  u16(static_cast<unsigned>(orientation));
  u16(0);
  u32(0);  // no further directory
  return bytes;
}

// `jpeg` with an APP1 segment holding `exif` after its leading APP0 (JFIF)
// segment, or right after its start-of-image marker when it has none.
inline ExifBytes WithExif(const ExifBytes& jpeg, const ExifBytes& exif) {
  std::size_t at = 2;
  if (jpeg.size() > 6 && jpeg[2] == 0xFF && jpeg[3] == 0xE0) at = 4 + (jpeg[4] << 8 | jpeg[5]);
  const std::size_t length = exif.size() + 2;
  ExifBytes segment = {0xFF, 0xE1, static_cast<std::uint8_t>(length >> 8),
                       static_cast<std::uint8_t>(length)};
  segment.insert(segment.end(), exif.begin(), exif.end());
  ExifBytes result(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(at));
  result.insert(result.end(), segment.begin(), segment.end());
  result.insert(result.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(at), jpeg.end());
  return result;
}

// Rewrites the JPEG file `path` with an Orientation tag of `orientation`.
inline void TagOrientation(const std::string& path, int orientation) {
  WriteBytes(path, WithExif(ReadBytes(path), OrientationExif(orientation)));
}

}  // namespace corvelle::test
