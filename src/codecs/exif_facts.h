// What a picture page tells of how a picture was taken, from its Exif
// block: when, with which camera and with which settings. Raw values as the
// block stores them, cleaned as below; nothing else of the block is read.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "codecs/exif_block.h"

namespace corvelle {

// Every fact is missing when the block does not state it, states it in a
// form that cannot be read, or states 0 (or a date without a digit other
// than 0, as cameras write an unknown one). Texts are as stored, cut at a
// byte 0, with control bytes made blanks and blanks trimmed at both ends;
// never empty when present.
struct ExifFacts {
  std::optional<std::string> taken;  // "YYYY:MM:DD HH:MM:SS" as Exif writes it
  std::optional<std::string> make;
  std::optional<std::string> model;
  std::optional<ExifFraction> exposure_time;  // seconds
  std::optional<ExifFraction> f_number;
  std::optional<std::uint32_t> iso;
  std::optional<ExifFraction> focal_length;  // millimetres

  bool operator==(const ExifFacts&) const = default;
};

// The facts of the Exif block `block` (see ExifBlock); none for an empty or
// unreadable one. The date is the original one, else the digitised one.
ExifFacts ReadExifFacts(std::span<const std::uint8_t> block);

}  // namespace corvelle
