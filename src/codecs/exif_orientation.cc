#include "codecs/exif_orientation.h"

#include <cstring>
#include <memory>

#include <libexif/exif-data.h>

namespace corvelle {
namespace {

struct ExifDataRelease {
  void operator()(ExifData* data) const noexcept { exif_data_unref(data); }
};

constexpr unsigned char kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};

}  // namespace

Orientation ExifOrientation(const std::uint8_t* data, std::size_t size) {
  // libexif would also search other JPEG data for a block: only a block of
  // our own segment counts.
  if (data == nullptr || size < sizeof kExifHeader ||
      std::memcmp(data, kExifHeader, sizeof kExifHeader) != 0 || size > 0xFFFF) {
    return Orientation::kUpright;
  }
  std::unique_ptr<ExifData, ExifDataRelease> exif(exif_data_new());
  if (!exif) return Orientation::kUpright;
  // Read the tags as they are: no mandatory entries added, none changed.
  exif_data_unset_option(exif.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
  exif_data_load_data(exif.get(), data, static_cast<unsigned int>(size));

  const ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
  if (entry == nullptr || entry->format != EXIF_FORMAT_SHORT || entry->components < 1 ||
      entry->data == nullptr || entry->size < 2) {
    return Orientation::kUpright;
  }
  return OrientationFromTag(exif_get_short(entry->data, exif_data_get_byte_order(exif.get())));
}

}  // namespace corvelle
