// Composing pixels that carry an alpha value onto a solid background, for
// the readers of formats with transparency: the image model holds no alpha,
// so a picture is shown as it would appear over the background colour.
#pragma once

#include <cstdint>

#include "image/image_format.h"

namespace corvelle {

// `colour` over `background` at opacity `alpha` (0 transparent, 255 opaque),
// rounded to the nearest value (a half cannot occur).
inline std::uint8_t ComposeSample(std::uint8_t colour, std::uint8_t alpha,
                                  std::uint8_t background) {
  const unsigned sum = unsigned{colour} * alpha + unsigned{background} * (255u - alpha);
  return static_cast<std::uint8_t>((sum + 127) / 255);
}

// Composes `width` pixels of blue, green, red, alpha at `bgra` onto
// `background` into blue, green, red at `bgr` (which may be `bgra` itself:
// it is written front to back). True when any pixel was not opaque.
bool ComposeBgraRow(const std::uint8_t* bgra, int width, ColourRGB background, std::uint8_t* bgr);

}  // namespace corvelle
