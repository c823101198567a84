#include "codecs/exif_block.h"

namespace corvelle {

ExifBlock LoadExifBlock(const std::uint8_t* data, std::size_t size) {
  ExifBlock exif(exif_data_new());
  if (!exif) return exif;
  // Of libexif's default options only the dropping of unknown tags stays;
  // the one that fills in and corrects entries goes.
  exif_data_unset_option(exif.get(),
                         static_cast<ExifDataOption>(~EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS));
  exif_data_load_data(exif.get(), data, static_cast<unsigned int>(size));
  return exif;
}

}  // namespace corvelle
