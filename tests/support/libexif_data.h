// libexif's ExifData for tests that build or inspect Exif blocks byte for
// byte.
#pragma once

#include <libexif/exif-data.h>

namespace corvelle::test {

// By default libexif adds the tags it deems required and rewrites entries
// when it loads or saves a block; this option bit turns that off, so that a
// block holds exactly the entries a test gives it.
inline constexpr auto kLibexifAddsAndRewritesTags = static_cast<ExifDataOption>(1 << 1);

// A new ExifData that keeps every entry as given (free it with
// exif_data_unref).
inline ExifData* NewLiteralExifData() {
  ExifData* data = exif_data_new();
  exif_data_unset_option(data, kLibexifAddsAndRewritesTags);
  return data;
}

}  // namespace corvelle::test
