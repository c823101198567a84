#include "codecs/exif_orientation.h"

#include <cstring>

#include "codecs/exif_block.h"

namespace corvelle {
namespace {

constexpr unsigned char kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};

}  // namespace

Orientation ExifOrientation(const std::uint8_t* data, std::size_t size) {
  // libexif would also search other JPEG data for a block: only a block of
  // our own segment counts.
  if (data == nullptr || size < sizeof kExifHeader ||
      std::memcmp(data, kExifHeader, sizeof kExifHeader) != 0 || size > 0xFFFF) {
    return Orientation::kUpright;
  }
  const ExifBlock exif = LoadExifBlock(data, size);
  if (!exif) return Orientation::kUpright;

  const ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
  if (entry == nullptr || entry->format != EXIF_FORMAT_SHORT || entry->components < 1 ||
      entry->data == nullptr || entry->size < 2) {
    return Orientation::kUpright;
  }
  return OrientationFromTag(exif_get_short(entry->data, exif_data_get_byte_order(exif.get())));
}

}  // namespace corvelle
