/*
 * Reads the Orientation tag as a SHORT from the first image directory of an Exif block through
 * ExifBlock and turns it into an Orientation; a null pointer or a missing tag gives upright.
 */
#include "codecs/exif_orientation.h"

#include "codecs/exif_block.h"

namespace corvelle {

namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;

}  // namespace

Orientation ExifOrientation(const std::uint8_t* data, std::size_t size) {
  if (data == nullptr) return Orientation::kUpright;
  const ExifBlock exif({data, size});
  const std::optional<std::uint16_t> tag = exif.Short(kOrientationTag, ExifDirectories::kFirstImage);
  return tag ? OrientationFromTag(*tag) : Orientation::kUpright;
}

}  // namespace corvelle
