/*
 * Flattens one row of BGRA pixels onto a background colour as BGR and reports whether any pixel in
 * the row was not fully opaque.
 */
#include "codecs/alpha_compose.h"

namespace corvelle {

bool ComposeBgraRow(const std::uint8_t* bgra, int width, ColourRGB background, std::uint8_t* bgr) {
  // The background is packed as 0xRRGGBB.
  const auto red = static_cast<std::uint8_t>(background >> 16);
  const auto green = static_cast<std::uint8_t>(background >> 8);
  const auto blue = static_cast<std::uint8_t>(background);
  std::uint8_t seen = 255;
  for (int x = 0; x < width; ++x, bgra += 4, bgr += 3) {
    const std::uint8_t alpha = bgra[3];
    // A bitwise AND of bytes stays 255 only when every alpha is 255.
    seen &= alpha;
    if (alpha == 255) {
      bgr[0] = bgra[0];
      bgr[1] = bgra[1];
      bgr[2] = bgra[2];
    } else {
      bgr[0] = ComposeSample(bgra[0], alpha, blue);
      bgr[1] = ComposeSample(bgra[1], alpha, green);
      bgr[2] = ComposeSample(bgra[2], alpha, red);
    }
  }
  return seen != 255;
}

}  // namespace corvelle
