// Filtered resampling: scales one image into another with a reconstruction
// kernel, in two separable passes (rows into a 24-bit work image, then its
// columns into the destination). The kernels work on 32-bit floats with
// extended-precision intermediates, so results are reproducible bit for bit.
#pragma once

#include <array>
#include <cstdint>

#include "image/image.h"

namespace corvelle {

class ImageTransform;

enum class ResizeFilter : std::uint8_t {
  kTriangle = 0,
  kHermite = 1,
  kBell = 2,
  kBSpline = 3,
  kLanczos3 = 4,
  kMitchell = 5,
};

using FilterFunction = float (*)(float);

float TriangleFilter(float x);
float HermiteFilter(float x);
float BellFilter(float x);
float BSplineFilter(float x);
float Lanczos3Filter(float x);
float MitchellFilter(float x);

struct FilterEntry {
  FilterFunction kernel;
  float support;  // the kernel is 0 at and beyond this radius
};

// One row per ResizeFilter member, in member order.
extern const std::array<FilterEntry, 6> ResizeFilterTable;

// Fills every pixel of `dest` (already of its final size and format) from
// `source`. Fails with ImageError "Source graphic too small" for a source
// without pixels and "Destination graphic too small" for a destination
// narrower or lower than 2 pixels, before anything is touched. Progress goes
// through `transform` (its Report).
void Resample(const Image& source, Image& dest, FilterFunction kernel, float support,
              ImageTransform& transform);

}  // namespace corvelle
