// Picture files for tests, written and read through the codec registered for
// the name's extension, so a file always has the format its name says. The
// test program must have the image layer set up.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "image/image.h"
#include "image/registry.h"

namespace corvelle::test {

// A width x height picture in `format` at `dpi` whose pixel (x, y) is
// pixel(x, y): a colour for Rgb24, an index into the default palette for the
// other formats.
inline void WritePicture(const std::string& path, int width, int height, ImageFormat format,
                         const std::function<std::uint32_t(int x, int y)>& pixel, int dpi = 96) {
  Image picture;
  picture.NewImage(width, height, format, nullptr, static_cast<std::uint16_t>(dpi),
                   static_cast<std::uint16_t>(dpi));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (format == ImageFormat::Rgb24)
        picture.SetPixelColour(x, y, pixel(x, y));
      else
        picture.SetPixelIndex(x, y, static_cast<std::uint8_t>(pixel(x, y)));
    }
  SaveImageFile(picture, path);
}

// A picture of one colour (for palette formats, the default palette's
// nearest entry), at 96 dpi.
inline void WritePicture(const std::string& path, int width, int height,
                         ImageFormat format = ImageFormat::Palette8, ColourRGB colour = 0x000000) {
  Image picture;
  picture.NewImage(width, height, format, nullptr, 96, 96);
  picture.Fill(colour);
  SaveImageFile(picture, path);
}

// The picture in `path`; a file in another format than its name says fails
// here.
inline std::unique_ptr<Image> ReadPicture(const std::string& path) {
  auto picture = std::make_unique<Image>();
  LoadImageFile(path, *picture);
  return picture;
}

}  // namespace corvelle::test
