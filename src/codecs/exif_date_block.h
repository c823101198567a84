// The smallest Exif block that tells when a picture was taken, for JPEG
// files that carry nothing else of their picture's metadata (no place, no
// camera, no thumbnail, no orientation: such a file is written upright).
// It is built byte by byte, little-endian: a TIFF header, a first image
// directory with DateTime (0x0132) and the pointer to the Exif directory,
// and that directory with DateTimeOriginal (0x9003), both dates the same.
// It writes dates only; codecs/exif_block.h reads blocks.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace corvelle {

// True for a date as Exif writes one: "YYYY:MM:DD HH:MM:SS", digits where
// the letters are.
bool IsExifDate(std::string_view date);

// The contents of an APP1 segment ("Exif", two zero bytes, TIFF data) that
// holds `date` as above (JpegOptions::exif); empty, so that nothing is
// written, when it is not an Exif date.
std::vector<std::uint8_t> DateExifBlock(std::string_view date);

}  // namespace corvelle
