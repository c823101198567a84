// The orientation a JPEG picture is to be shown in, from the Exif
// Orientation tag of its APP1 segment (read with libexif). Only that one
// tag is read; the rest of the Exif data is neither kept nor written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/orientation.h"

namespace corvelle {

// The orientation that the Exif block `data` (an APP1 segment's contents,
// starting with "Exif" and two zero bytes) records in its first image
// directory. kUpright when the block holds none, holds another value than
// 1 to 8, or cannot be read.
Orientation ExifOrientation(const std::uint8_t* data, std::size_t size);

}  // namespace corvelle
