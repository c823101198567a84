// Small builders and readers for the pictures that the resize and thumbnail
// tests use.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "image/draw.h"
#include "image/image.h"

namespace corvelle::fixtures {

// A new image whose pixel (x, y) is set through SetPixelColour (Rgb24) or
// SetPixelIndex (palette formats) from `value(x, y)`.
inline void MakeImage(Image& image, int width, int height, ImageFormat format,
                      const std::function<std::uint32_t(int x, int y)>& value,
                      const Palette* palette = nullptr) {
  image.NewImage(width, height, format, palette, 96, 96);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (format == ImageFormat::kRgb24) {
        image.SetPixelColour(x, y, value(x, y));
      } else {
        image.SetPixelIndex(x, y, static_cast<std::uint8_t>(value(x, y)));
      }
    }
  }
}

// A gray Rgb24 image whose columns (or rows) carry the given levels.
inline void MakeGrayColumns(Image& image, const std::vector<int>& columns, int height) {
  MakeImage(image, static_cast<int>(columns.size()), height, ImageFormat::kRgb24, [&](int x, int) {
    const auto v = static_cast<std::uint8_t>(columns[static_cast<std::size_t>(x)]);
    return MakeColour(v, v, v);
  });
}

// Random content: colours for Rgb24, indices below the palette size otherwise.
inline void MakeRandomImage(Image& image, int width, int height, ImageFormat format,
                            std::mt19937& random) {
  const std::uint32_t limit =
      format == ImageFormat::kRgb24 ? 0x1000000u : (1u << BitsPerPixel(format));
  std::uniform_int_distribution<std::uint32_t> pick(0, limit - 1);
  MakeImage(image, width, height, format, [&](int, int) { return pick(random); });
}

// Every pixel's colour, row by row from the top.
inline std::vector<ColourRGB> Colours(const Image& image) {
  std::vector<ColourRGB> colours;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) colours.push_back(image.GetPixelColour(x, y));
  }
  return colours;
}

// The blue byte of every pixel of row y (the tests' gray levels).
inline std::vector<int> RowLevels(const Image& image, int y) {
  std::vector<int> levels;
  for (int x = 0; x < image.width(); ++x) levels.push_back(int(image.GetPixelColour(x, y) & 0xFF));
  return levels;
}

// The blue byte of every pixel of column x.
inline std::vector<int> ColumnLevels(const Image& image, int x) {
  std::vector<int> levels;
  for (int y = 0; y < image.height(); ++y) levels.push_back(int(image.GetPixelColour(x, y) & 0xFF));
  return levels;
}

// The nearest entry of a palette by squared distance, the lower index on a tie.
inline int NearestEntry(const Palette& palette, ColourRGB colour) {
  const int red = int(colour >> 16 & 0xFF);
  const int green = int(colour >> 8 & 0xFF);
  const int blue = int(colour & 0xFF);
  int best = 0;
  int best_distance = 1 << 30;
  for (int i = 0; i < palette.count; ++i) {
    const PaletteEntry& e = palette.entries[static_cast<std::size_t>(i)];
    const int distance = (red - e.red) * (red - e.red) + (green - e.green) * (green - e.green) +
                         (blue - e.blue) * (blue - e.blue);
    if (distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return best;
}

// The smallest rectangle holding every pixel that is not white.
inline Rect PictureBounds(const Image& image) {
  Rect bounds{image.width(), image.height(), 0, 0};
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.GetPixelColour(x, y) != 0xFFFFFF) {
        bounds.left = std::min(bounds.left, x);
        bounds.top = std::min(bounds.top, y);
        bounds.right = std::max(bounds.right, x + 1);
        bounds.bottom = std::max(bounds.bottom, y + 1);
      }
  return bounds;
}

}  // namespace corvelle::fixtures
