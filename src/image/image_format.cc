#include "image/image_format.h"

namespace corvelle {

bool IsValidFormat(ImageFormat format) {
  return static_cast<std::uint8_t>(format) <= static_cast<std::uint8_t>(ImageFormat::Rgb24);
}

int BitsPerPixel(ImageFormat format) {
  switch (format) {
    case ImageFormat::Mono1:
      return 1;
    case ImageFormat::Gray4:
    case ImageFormat::Palette4:
      return 4;
    case ImageFormat::Gray8:
    case ImageFormat::Palette8:
      return 8;
    case ImageFormat::Rgb24:
      return 24;
  }
  return 0;
}

bool HasPalette(ImageFormat format) {
  return IsValidFormat(format) && format != ImageFormat::Rgb24;
}

std::string FormatDescription(ImageFormat format) {
  switch (format) {
    case ImageFormat::Mono1:
      return "Black and white";
    case ImageFormat::Gray4:
      return "16 shades of gray";
    case ImageFormat::Gray8:
      return "256 shades of gray";
    case ImageFormat::Palette4:
      return "16 color";
    case ImageFormat::Palette8:
      return "256 color";
    case ImageFormat::Rgb24:
      return "True color";
  }
  return "";
}

std::string FormatName(ImageFormat format) {
  switch (format) {
    case ImageFormat::Mono1:
      return "Mono1";
    case ImageFormat::Gray4:
      return "Gray4";
    case ImageFormat::Gray8:
      return "Gray8";
    case ImageFormat::Palette4:
      return "Palette4";
    case ImageFormat::Palette8:
      return "Palette8";
    case ImageFormat::Rgb24:
      return "Rgb24";
  }
  return "";
}

}  // namespace corvelle
