// Composing pixels that carry an alpha value onto a solid background, for
// the readers of formats with transparency: the image model holds no alpha,
// so a picture is shown as it would appear over the background colour.
#pragma once

#include <cstdint>

#include "image/image_format.h"

namespace corvelle {

// `colour` over `background` at opacity `alpha` (0 transparent, 255 opaque),
// for a colour stored as it is (straight alpha): rounded to the nearest
// value (a half cannot occur). All three are 8-bit values.
inline std::uint8_t ComposeSample(unsigned colour, unsigned alpha, unsigned background) {
  const unsigned sum = colour * alpha + background * (255u - alpha);
  return static_cast<std::uint8_t>((sum + 127) / 255);
}

// The same for a colour already multiplied by its alpha (premultiplied):
// the colour plus the background's share, rounded to the nearest and kept
// to 255 (a damaged file may hold a colour above its alpha).
inline std::uint8_t ComposePremultiplied(unsigned colour, unsigned alpha, unsigned background) {
  const unsigned value = colour + (background * (255u - alpha) + 127) / 255;
  return static_cast<std::uint8_t>(value > 255 ? 255 : value);
}

// Composes `width` pixels of blue, green, red, alpha at `bgra` onto
// `background` into blue, green, red at `bgr` (which may be `bgra` itself:
// it is written front to back). True when any pixel was not opaque.
bool ComposeBgraRow(const std::uint8_t* bgra, int width, ColourRGB background, std::uint8_t* bgr);

}  // namespace corvelle
