// Pixel formats, colour values and palettes of the in-memory image.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace corvelle {

enum class ImageFormat : std::uint8_t {
  kMono1 = 0,
  kGray4 = 1,
  kGray8 = 2,
  kPalette4 = 3,
  kPalette8 = 4,
  kRgb24 = 5,
};

// A colour as one number: 0x00RRGGBB.
using ColourRGB = std::uint32_t;

inline constexpr ColourRGB MakeColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return (ColourRGB(red) << 16) | (ColourRGB(green) << 8) | blue;
}

// True for the six members; false for any other byte value.
bool IsValidFormat(ImageFormat format);
int BitsPerPixel(ImageFormat format);  // 1, 4, 8 or 24
bool HasPalette(ImageFormat format);   // all but Rgb24
// "Black and white", "16 shades of gray", ..., "True color"; "" otherwise.
std::string FormatDescription(ImageFormat format);
// The member's name: "Mono1", "Gray4", "Gray8", "Palette4", "Palette8", "Rgb24".
std::string FormatName(ImageFormat format);

struct PaletteEntry {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t flags = 0;
};

// The palette record: version 0x300, an entry count of at most 256, and room
// for 256 entries (those past the count are zero).
struct Palette {
  std::uint16_t version = 0x300;
  std::uint16_t count = 0;
  std::array<PaletteEntry, 256> entries{};
};

// The default palette of a palette format (Mono1, Gray4, Gray8, Palette4,
// Palette8), built once by InitializeImageLayer.
const Palette& DefaultPalette(ImageFormat format);

}  // namespace corvelle
