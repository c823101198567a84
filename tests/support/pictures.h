// Picture files for tests, written and read through the codec registered for
// the name's extension, so a file always has the format its name says. The
// test program must have the image layer set up.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "image/image.h"
#include "image/orientation.h"
#include "image/registry.h"
#include "support/exif.h"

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
      if (format == ImageFormat::kRgb24)
        picture.SetPixelColour(x, y, pixel(x, y));
      else
        picture.SetPixelIndex(x, y, static_cast<std::uint8_t>(pixel(x, y)));
    }
  SaveImageFile(picture, path);
}

// A picture of one colour (for palette formats, the default palette's
// nearest entry), at 96 dpi.
inline void WritePicture(const std::string& path, int width, int height,
                         ImageFormat format = ImageFormat::kPalette8, ColourRGB colour = 0x000000) {
  Image picture;
  picture.NewImage(width, height, format, nullptr, 96, 96);
  picture.Fill(colour);
  SaveImageFile(picture, path);
}

// A picture marked in its four quarters, red and green above blue and
// yellow, 160 x 80 pixels as it is shown, written as the JPEG `path` stored
// in `orientation` with the Exif tag that says so.
inline constexpr ColourRGB kMarkedQuarters[2][2] = {{0xE00000, 0x00C000}, {0x0000E0, 0xE0E000}};
inline void WriteMarkedPhoto(const std::string& path, Orientation orientation) {
  Image upright;
  upright.NewImage(160, 80, ImageFormat::kRgb24, nullptr, 96, 96);
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 160; ++x) upright.SetPixelColour(x, y, kMarkedQuarters[y / 40][x / 80]);
  // Stored so that turning it as the tag says shows it upright: each
  // orientation undoes itself but for the two quarter turns.
  Orientation undo = orientation;
  if (orientation == Orientation::kTurnedRight) undo = Orientation::kTurnedLeft;
  if (orientation == Orientation::kTurnedLeft) undo = Orientation::kTurnedRight;
  Image stored;
  OrientImage(upright, stored, undo);
  SaveImageFile(stored, path);
  TagOrientation(path, static_cast<int>(orientation));
}

// True when every channel of `colour` lies within 40 levels of `expected`.
inline bool ColourNear(ColourRGB colour, ColourRGB expected) {
  for (int shift = 0; shift < 24; shift += 8) {
    const int a = static_cast<int>(colour >> shift & 0xFF);
    const int b = static_cast<int>(expected >> shift & 0xFF);
    if (a - b > 40 || b - a > 40) return false;
  }
  return true;
}

// The picture in `path`; a file in another format than its name says fails
// here.
inline std::unique_ptr<Image> ReadPicture(const std::string& path) {
  auto picture = std::make_unique<Image>();
  LoadImageFile(path, *picture);
  return picture;
}

}  // namespace corvelle::test
