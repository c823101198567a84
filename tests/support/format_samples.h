// A small picture file of every format that the album takes, as its bytes:
// written through Corvelle's own codecs where it writes the format, through
// the system's encoders (giflib, libheif, libtiff) where it only reads it.
// The test program must have the image layer set up and link giflib,
// libheif and libtiff.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gif_lib.h>

#include "support/files.h"
#include "support/heif.h"
#include "support/pictures.h"
#include "support/temp_dir.h"
#include "support/tiff.h"

namespace corvelle::test {

using SampleBytes = std::vector<std::uint8_t>;

// The extensions of every format, the two that the classic album takes
// first.
inline constexpr std::string_view kEveryFormat[] = {"jpg",  "bmp",  "png",  "webp", "gif",
                                                    "heic", "heif", "avif", "tif"};

// The colour of sample pixel (x, y): a diagonal blend, so that no encoder
// can store the picture as one flat colour.
inline std::uint32_t SampleColour(int x, int y, int width, int height) {
  const auto red = static_cast<std::uint32_t>(255 * x / width);
  const auto green = static_cast<std::uint32_t>(255 * y / height);
  return red << 16 | green << 8 | 0x60;
}

// A GIF89a of `width` x `height` in four colours, quarters of the picture.
inline SampleBytes SampleGif(int width, int height) {
  SampleBytes bytes;
  int error = 0;
  GifFileType* gif = EGifOpen(
      &bytes,
      [](GifFileType* file, const GifByteType* data, int length) {
        auto* out = static_cast<SampleBytes*>(file->UserData);
        out->insert(out->end(), data, data + length);
        return length;
      },
      &error);
  if (gif == nullptr) throw std::runtime_error("giflib cannot write");
  GifColorType colours[4] = {
      {0xE0, 0x20, 0x20}, {0x20, 0xC0, 0x20}, {0x20, 0x20, 0xE0}, {0xF0, 0xF0, 0x40}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  bool written = EGifPutScreenDesc(gif, width, height, 2, 0, map) == GIF_OK &&
                 EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
  std::vector<GifPixelType> row(static_cast<std::size_t>(width));
  for (int y = 0; y < height && written; ++y) {
    for (int x = 0; x < width; ++x)
      row[static_cast<std::size_t>(x)] =
          static_cast<GifPixelType>((y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0));
    written = EGifPutLine(gif, row.data(), width) == GIF_OK;
  }
  GifFreeMapObject(map);
  if (EGifCloseFile(gif, &error) != GIF_OK || !written)
    throw std::runtime_error("giflib cannot write");
  return bytes;
}

// The bytes of a `width` x `height` picture in the format of `extension`,
// one of kEveryFormat.
inline SampleBytes SamplePicture(std::string_view extension, int width, int height) {
  const auto colour = [=](int x, int y) { return SampleColour(x, y, width, height); };
  if (extension == "gif") return SampleGif(width, height);
  if (extension == "heic" || extension == "heif" || extension == "avif") {
    HeifPicture picture;
    picture.width = width;
    picture.height = height;
    picture.colour = colour;
    if (extension == "avif") picture.compression = heif_compression_AV1;
    return EncodeHeif(picture);
  }
  if (extension == "tif") {
    TiffSpec tiff{.width = width, .height = height};
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const std::uint32_t c = colour(x, y);
        tiff.samples.insert(tiff.samples.end(),
                            {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                             static_cast<std::uint8_t>(c)});
      }
    return WriteTiff(tiff);
  }
  // JPEG, BMP, PNG and WebP, which Corvelle writes itself.
  TempDir dir;
  const std::string path = dir / ("sample." + std::string(extension));
  WritePicture(path, width, height, ImageFormat::kRgb24, colour);
  return ReadBytes(path);
}

// One picture of every format in `folder`, each named after its format
// ("jpg.jpg", "heic.heic", ...), so that their pages and thumbnails do not
// share names.
inline void WriteEveryFormat(const std::string& folder, int width, int height) {
  for (std::string_view extension : kEveryFormat) {
    const std::string name = std::string(extension) + "." + std::string(extension);
    WriteBytes(folder + "/" + name, SamplePicture(extension, width, height));
  }
}

}  // namespace corvelle::test
