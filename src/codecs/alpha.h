// Composing a pixel with an alpha value onto a background colour, for the
// readers of formats with transparency: the image holds no alpha, so each
// colour sample becomes what the pixel shows over the background. Samples
// and alpha are 8-bit; 255 is opaque.
#pragma once

#include <cstdint>

namespace corvelle {

// A sample stored as it is (straight alpha): sample x alpha + background x
// (255 - alpha), divided by 255 and rounded to the nearest.
inline std::uint8_t ComposeStraight(unsigned sample, unsigned alpha, unsigned background) {
  return static_cast<std::uint8_t>((sample * alpha + background * (255 - alpha) + 127) / 255);
}

// A sample already multiplied by its alpha (premultiplied): the sample plus
// the background's share, rounded to the nearest and kept to 255 (a damaged
// file may hold a sample above its alpha).
inline std::uint8_t ComposePremultiplied(unsigned sample, unsigned alpha, unsigned background) {
  const unsigned value = sample + (background * (255 - alpha) + 127) / 255;
  return static_cast<std::uint8_t>(value > 255 ? 255 : value);
}

}  // namespace corvelle
