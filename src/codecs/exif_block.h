// Exif data read with libexif from the contents of a JPEG APP1 segment,
// with the tags as the file stores them: libexif adds no entries a file
// lacks (with made-up values, such as the current time as its date) and
// changes none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include <libexif/exif-data.h>

namespace corvelle {

struct ExifDataRelease {
  void operator()(ExifData* data) const noexcept { exif_data_unref(data); }
};
using ExifBlock = std::unique_ptr<ExifData, ExifDataRelease>;

// The Exif data of the block `data` (starting with "Exif" and two zero
// bytes); null when libexif cannot make room for it. Damaged data gives
// what libexif could read of it.
ExifBlock LoadExifBlock(const std::uint8_t* data, std::size_t size);

}  // namespace corvelle
