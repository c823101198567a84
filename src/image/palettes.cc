#include "image/palettes.h"

#include <memory>

#include "image/errors.h"
#include "image/image_format.h"

namespace corvelle {
namespace {

// One palette per palette format, indexed by the format's value (Rgb24 has
// none and is not stored).
using PaletteSet = std::array<Palette, 5>;

std::unique_ptr<const PaletteSet> default_palettes;

PaletteEntry Entry(int red, int green, int blue) {
  return PaletteEntry{static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                      static_cast<std::uint8_t>(blue), 0};
}

// The 16-colour table, also the first 16 entries of the 256-colour one.
constexpr int kSixteenColours[16][3] = {
    {0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
    {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
    {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
    {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255},
};

// A 6-bit VGA level as an 8-bit value.
int VgaLevel(int v) { return 4 * v + v / 16; }

Palette MakeMono() {
  Palette p;
  p.count = 2;
  p.entries[0] = Entry(0, 0, 0);
  p.entries[1] = Entry(255, 255, 255);
  return p;
}

Palette MakeGray(int count) {
  Palette p;
  p.count = static_cast<std::uint16_t>(count);
  int step = 255 / (count - 1);
  for (int i = 0; i < count; ++i) p.entries[i] = Entry(step * i, step * i, step * i);
  return p;
}

Palette MakeSixteenColours() {
  Palette p;
  p.count = 16;
  for (int i = 0; i < 16; ++i)
    p.entries[i] = Entry(kSixteenColours[i][0], kSixteenColours[i][1], kSixteenColours[i][2]);
  return p;
}

// The VGA default 256-colour palette: the 16 colours, a gray ramp, nine
// wheels of 24 colours and eight blacks.
Palette MakeVga() {
  static constexpr int kGrayLevels[16] = {0, 5, 8, 11, 14, 17, 20, 24,
                                          28, 32, 36, 40, 45, 50, 56, 63};
  static constexpr int kWheelLevels[9][5] = {
      {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
      {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
      {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
  };
  // Each wheel step as level numbers (0..4) of red, green and blue.
  static constexpr int kWheel[24][3] = {
      {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
      {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
      {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4},
  };
  Palette p = MakeSixteenColours();
  p.count = 256;
  int n = 16;
  for (int level : kGrayLevels) {
    int v = VgaLevel(level);
    p.entries[n++] = Entry(v, v, v);
  }
  for (const auto& levels : kWheelLevels)
    for (const auto& step : kWheel)
      p.entries[n++] = Entry(VgaLevel(levels[step[0]]), VgaLevel(levels[step[1]]),
                             VgaLevel(levels[step[2]]));
  // Entries 248-255 stay black.
  return p;
}

}  // namespace

void BuildDefaultPalettes() {
  if (default_palettes) return;
  default_palettes = std::make_unique<const PaletteSet>(
      PaletteSet{MakeMono(), MakeGray(16), MakeGray(256), MakeSixteenColours(), MakeVga()});
}

void ReleaseDefaultPalettes() { default_palettes.reset(); }

const Palette& DefaultPalette(ImageFormat format) {
  if (!HasPalette(format)) throw ImageError("Internal error: Invalid image format");
  if (!default_palettes)
    throw Error("The image layer is not set up: call InitializeImageLayer first");
  return (*default_palettes)[static_cast<std::size_t>(format)];
}

}  // namespace corvelle
