// TIFF test files as libtiff writes them, of any kind its tags describe:
// strips or tiles, any compression it has, an Orientation tag, a colour map,
// a resolution, more pages.
#pragma once

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/temp_dir.h"

namespace corvelle::test {

using TiffBytes = std::vector<std::uint8_t>;

// A TIFF as libtiff writes it: `samples` holds the stored rows, top row
// first, interleaved, 8-bit samples as bytes and 16-bit ones as native
// 16-bit words.
struct TiffSpec {
  int width = 0;
  int height = 0;
  std::uint16_t photometric = PHOTOMETRIC_RGB;
  std::uint16_t samples_per_pixel = 3;
  std::uint16_t bits = 8;
  std::uint16_t extra = 0;  // EXTRASAMPLE_ASSOCALPHA or _UNASSALPHA for a last alpha sample
  std::uint16_t compression = COMPRESSION_NONE;
  std::uint32_t rows_per_strip = 2;
  std::uint32_t tile = 0;  // tiles of tile x tile instead of strips
  std::uint16_t orientation = 0;  // 0: no tag
  std::vector<std::uint16_t> palette = {};  // red, then green, then blue entries
  float resolution = 0;                      // 0: no tag
  std::uint16_t resolution_unit = RESUNIT_INCH;
  int pages = 1;
  TiffBytes samples = {};
};

inline TiffBytes WriteTiff(const TiffSpec& spec) {
  TempDir dir;
  const std::string path = dir / "t.tif";
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  if (tiff == nullptr) throw std::runtime_error("cannot write " + path);
  const std::size_t row_bytes =
      std::size_t(spec.width) * spec.samples_per_pixel * spec.bits / 8;
  for (int page = 0; page < spec.pages; ++page) {
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, std::uint32_t(spec.width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, std::uint32_t(spec.height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, spec.bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, spec.samples_per_pixel);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, spec.photometric);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, spec.compression);
    if (spec.extra != 0) {
      const std::uint16_t extra[] = {spec.extra};
      TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    if (spec.orientation != 0) TIFFSetField(tiff, TIFFTAG_ORIENTATION, spec.orientation);
    if (spec.photometric == PHOTOMETRIC_SEPARATED) TIFFSetField(tiff, TIFFTAG_INKSET, INKSET_CMYK);
    if (!spec.palette.empty()) {
      const std::size_t n = spec.palette.size() / 3;
      TIFFSetField(tiff, TIFFTAG_COLORMAP, spec.palette.data(), spec.palette.data() + n,
                   spec.palette.data() + 2 * n);
    }
    if (spec.resolution > 0) {
      TIFFSetField(tiff, TIFFTAG_XRESOLUTION, spec.resolution);
      TIFFSetField(tiff, TIFFTAG_YRESOLUTION, spec.resolution);
      TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, spec.resolution_unit);
    }
    if (spec.tile > 0) {
      TIFFSetField(tiff, TIFFTAG_TILEWIDTH, spec.tile);
      TIFFSetField(tiff, TIFFTAG_TILELENGTH, spec.tile);
      const std::size_t pixel_bytes = std::size_t(spec.samples_per_pixel) * spec.bits / 8;
      TiffBytes tile(spec.tile * spec.tile * pixel_bytes);
      for (std::uint32_t ty = 0; ty < std::uint32_t(spec.height); ty += spec.tile) {
        for (std::uint32_t tx = 0; tx < std::uint32_t(spec.width); tx += spec.tile) {
          std::fill(tile.begin(), tile.end(), 0);
          for (std::uint32_t y = ty; y < std::min<std::uint32_t>(ty + spec.tile, spec.height); ++y) {
            const std::uint32_t columns = std::min<std::uint32_t>(spec.tile, spec.width - tx);
            std::memcpy(tile.data() + (y - ty) * spec.tile * pixel_bytes,
                        spec.samples.data() + y * row_bytes + tx * pixel_bytes,
                        columns * pixel_bytes);
          }
          TIFFWriteTile(tiff, tile.data(), tx, ty, 0, 0);
        }
      }
    } else {
      TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, spec.rows_per_strip);
      for (int y = 0; y < spec.height; ++y) {
        TiffBytes row(spec.samples.begin() + std::ptrdiff_t(y * row_bytes),
                  spec.samples.begin() + std::ptrdiff_t((y + 1) * row_bytes));
        TIFFWriteScanline(tiff, row.data(), std::uint32_t(y), 0);
      }
    }
    TIFFWriteDirectory(tiff);
  }
  TIFFClose(tiff);
  const std::string text = ReadFile(path);
  return TiffBytes(text.begin(), text.end());
}

// Appends `value` to `bytes` as a native 16-bit word.
inline void Put16(TiffBytes& bytes, std::uint16_t value) {
  std::uint8_t word[2];
  std::memcpy(word, &value, 2);
  bytes.insert(bytes.end(), word, word + 2);
}

}  // namespace corvelle::test
