// What a picture page can tell about its picture without decoding it: the
// size in pixels that the file's header declares (a JPEG's frame header, a
// BMP's info header) and, from a JPEG's Exif block, when and with which
// camera and settings it was taken. The codecs read both
// (codecs/declared_header.h, codecs/exif_facts.h); the pixels are never
// read. It is not a metadata library: the few facts below, as raw values,
// and nothing else.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "codecs/exif_facts.h"

namespace corvelle {

// Every fact is missing when the file does not state it; the Exif facts as
// ExifFacts gives them.
struct PictureFacts : ExifFacts {
  std::optional<std::uint32_t> width;  // both or neither; each above 0
  std::optional<std::uint32_t> height;

  bool operator==(const PictureFacts&) const = default;
};

// The facts of the picture file at `path`, told by its signature (JPEG or
// BMP) rather than its name. A file that cannot be opened or read, or whose
// header is damaged, gives the facts read before the damage (possibly none);
// it never throws for such a file. A JPEG's size is the one libjpeg read
// from its frame header, so a lossless or hierarchical JPEG, whose frame
// header libjpeg refuses before reading it, gives no size (its Exif facts
// still count); a 12-bit one, refused only at its first scan, gives its
// size.
PictureFacts ReadPictureFacts(const std::string& path);

// The same for a file's bytes held in memory.
PictureFacts PictureFactsOf(std::string_view bytes);

}  // namespace corvelle
