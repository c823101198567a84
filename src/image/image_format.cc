/*
 * Answers questions about the six pixel formats: whether a byte value is one of them, its depth,
 * whether it carries a palette, and its description and name for messages.
 */
#include "image/image_format.h"

namespace corvelle {

bool IsValidFormat(ImageFormat format) {
  // The members run without gaps from 0 to 5, so one comparison against kRgb24 decides validity.
  return static_cast<std::uint8_t>(format) <= static_cast<std::uint8_t>(ImageFormat::kRgb24);
}

int BitsPerPixel(ImageFormat format) {
  switch (format) {
    case ImageFormat::kMono1:
      return 1;
    case ImageFormat::kGray4:
    case ImageFormat::kPalette4:
      return 4;
    case ImageFormat::kGray8:
    case ImageFormat::kPalette8:
      return 8;
    case ImageFormat::kRgb24:
      return 24;
  }
  // Reached only for a value outside the enum's members, which then has depth 0.
  return 0;
}

bool HasPalette(ImageFormat format) {
  return IsValidFormat(format) && format != ImageFormat::kRgb24;
}

std::string FormatDescription(ImageFormat format) {
  switch (format) {
    case ImageFormat::kMono1:
      return "Black and white";
    case ImageFormat::kGray4:
      return "16 shades of gray";
    case ImageFormat::kGray8:
      return "256 shades of gray";
    case ImageFormat::kPalette4:
      return "16 color";
    case ImageFormat::kPalette8:
      return "256 color";
    case ImageFormat::kRgb24:
      return "True color";
  }
  return "";
}

std::string FormatName(ImageFormat format) {
  switch (format) {
    case ImageFormat::kMono1:
      return "Mono1";
    case ImageFormat::kGray4:
      return "Gray4";
    case ImageFormat::kGray8:
      return "Gray8";
    case ImageFormat::kPalette4:
      return "Palette4";
    case ImageFormat::kPalette8:
      return "Palette8";
    case ImageFormat::kRgb24:
      return "Rgb24";
  }
  return "";
}

}  // namespace corvelle
