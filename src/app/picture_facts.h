// What a picture page can tell about its picture without decoding it: the
// size in pixels from the file's header (a JPEG's start-of-frame segment, a
// BMP's info header) and, from a JPEG's Exif block, when and with which
// camera and settings it was taken. Only the segments before the pixel data
// are read; the pixels never are. It is not a metadata library: the few
// facts below, as raw values, and nothing else.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvelle {

// An Exif rational; the denominator is never 0 in a fact that is present.
struct ExifFraction {
  std::uint32_t numerator = 0;
  std::uint32_t denominator = 1;
  bool operator==(const ExifFraction&) const = default;
};

// Every fact is missing when the file does not state it (or states it in a
// form that cannot be read). Texts are as stored, cut at a byte 0, with
// control bytes made blanks and blanks trimmed at both ends; never empty
// when present.
struct PictureFacts {
  std::optional<std::uint32_t> width;  // both or neither; each above 0
  std::optional<std::uint32_t> height;
  std::optional<std::string> taken;  // "YYYY:MM:DD HH:MM:SS" as Exif writes it
  std::optional<std::string> make;
  std::optional<std::string> model;
  std::optional<ExifFraction> exposure_time;  // seconds
  std::optional<ExifFraction> f_number;
  std::optional<std::uint32_t> iso;
  std::optional<ExifFraction> focal_length;  // millimetres

  bool operator==(const PictureFacts&) const = default;
};

// The facts of the picture file at `path`, told by its signature (JPEG or
// BMP) rather than its name. A file that cannot be opened or read, or whose
// header is damaged, gives the facts read before the damage (possibly none);
// it never throws for such a file.
PictureFacts ReadPictureFacts(const std::string& path);

// The same for a file's bytes held in memory.
PictureFacts PictureFactsOf(std::string_view bytes);

}  // namespace corvelle
