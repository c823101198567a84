// The header of a JPEG file, read by libjpeg itself: the one reading of a
// JPEG's header, behind the codec's reads, its header alone and the facts a
// picture page shows. libjpeg reads the segments up to the first scan
// (jpeg_read_header) and keeps the APP1 segments, so a header is read
// exactly as decoding reads it, stray bytes and stuffed zeros before a
// marker included, and refused where decoding refuses it (lossless and
// hierarchical frames, precisions other than 8 bits, ...). Nothing is
// decoded. Private to the codecs: it hands out libjpeg's object.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "codecs/jpeg_adapters.h"
#include "image/image_format.h"

namespace corvelle {

class Stream;

// Exif data travels in an APP1 segment.
inline constexpr int kExifMarker = JPEG_APP0 + 1;

struct JpegHeader {
  // libjpeg read the header up to the first scan, and decoding may start.
  // Otherwise the session holds libjpeg's failure (or the stream's).
  bool read = false;
  // The pixel format that decoding gives (Gray8, Rgb24): nothing for the
  // colour spaces that the codec refuses (CMYK, YCCK, other component
  // counts) and for a header not read.
  std::optional<ImageFormat> format;
  // The frame's size as libjpeg read it from the data, also when it failed
  // further on; 0 x 0 when it read none (no frame header before the
  // failure or the data's end; one of a zero side; one of a kind that it
  // does not read: libjpeg refuses lossless and hierarchical frames at
  // their marker, before their size).
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // The first Exif block (an APP1 segment's contents: "Exif", two zero
  // bytes, TIFF data) that was read whole before the data ended; empty when
  // there is none or it was not asked for. Held by the libjpeg object.
  std::span<const std::uint8_t> exif;
};

// Whether the Exif block is kept. libjpeg copies a kept segment byte by
// byte, some microseconds per kilobyte, which a reading that needs no Exif
// data (such as the header alone, for every picture of a tree) spares
// itself.
enum class JpegExif { kKept, kSkipped };

// Creates the decompression object of `jpeg` over the data at the stream's
// position and reads its header. Never throws: libjpeg's failures and the
// stream's stay in `jpeg` (JpegSession::ThrowFailure), and what was read
// before them is given. The stream is left where libjpeg's reading ended.
JpegHeader ReadJpegHeader(JpegDecompression& jpeg, Stream& stream, JpegExif exif);

}  // namespace corvelle
