#include "thumbs/fitting.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "image/integer_math.h"
#include "image/rounding.h"

namespace corvelle {

namespace {

// A ratio of two sides as the fitting rules keep it.
float RatioOf(int target, int side) {
  return static_cast<float>(static_cast<long double>(target) / side);
}

// A fitted side: the product in extended precision, halves rounded to even.
int ScaledSide(int side, float ratio) {
  std::int64_t scaled =
      RoundHalfEven(static_cast<long double>(side) * static_cast<long double>(ratio));
  return static_cast<int>(std::clamp<std::int64_t>(scaled, INT_MIN, INT_MAX));
}

PictureSize Scaled(PictureSize picture, float ratio) {
  return {ScaledSide(picture.width, ratio), ScaledSide(picture.height, ratio)};
}

// The ratio of the box rule: by the width for a landscape picture, by the
// height for a portrait or square one.
float LongerSideRatio(PictureSize picture, PictureSize box) {
  return picture.width > picture.height ? RatioOf(box.width, picture.width)
                                        : RatioOf(box.height, picture.height);
}

// A short side is made even, so that the picture centres without a
// one-pixel lean; a side that fills the box, or a single pixel, stays.
int EvenShortSide(int side, int box) {
  return (side < box && IsOdd(side) && side > 1) ? side - 1 : side;
}

PictureSize AtLeastOnePixel(PictureSize size) {
  return {std::max(size.width, 1), std::max(size.height, 1)};
}

}  // namespace

PictureSize UprightSize(PictureSize stored, Orientation orientation) {
  return SwapsSides(orientation) ? PictureSize{stored.height, stored.width} : stored;
}

std::optional<PictureSize> BoxFitSize(PictureSize picture, PictureSize box, bool enlarge) {
  if (picture.width < box.width && picture.height < box.height && !enlarge) return std::nullopt;
  const PictureSize scaled = Scaled(picture, LongerSideRatio(picture, box));
  return PictureSize{EvenShortSide(scaled.width, box.width),
                     EvenShortSide(scaled.height, box.height)};
}

std::optional<PictureSize> CropFitSize(PictureSize picture, PictureSize box, bool enlarge) {
  if ((picture.width < box.width || picture.height < box.height) && !enlarge) return std::nullopt;
  const float ratio =
      std::max(RatioOf(box.width, picture.width), RatioOf(box.height, picture.height));
  const PictureSize scaled = Scaled(picture, ratio);
  // The side that decides the ratio comes out at the box's side; the
  // other one at least as large.
  return PictureSize{std::max(scaled.width, box.width), std::max(scaled.height, box.height)};
}

PictureSize LongestSideFitSize(PictureSize picture, int longest) {
  if (std::max(picture.width, picture.height) <= longest) return picture;
  return AtLeastOnePixel(Scaled(picture, LongerSideRatio(picture, {longest, longest})));
}

Framing FrameInBox(PictureSize picture, PictureSize box, ThumbnailFit fit, bool enlarge) {
  Framing framing{box, fit == ThumbnailFit::kCrop ? CropFitSize(picture, box, enlarge)
                                                  : BoxFitSize(picture, box, enlarge)};
  if (framing.scaled) framing.scaled = AtLeastOnePixel(*framing.scaled);
  const PictureSize shown = framing.scaled.value_or(picture);
  framing.left = CentredOffset(box.width, shown.width);
  framing.top = CentredOffset(box.height, shown.height);
  return framing;
}

Framing Doubled(const Framing& framing, PictureSize picture) {
  const PictureSize shown = framing.scaled.value_or(picture);
  return {{2 * framing.box.width, 2 * framing.box.height},
          PictureSize{2 * shown.width, 2 * shown.height},
          2 * framing.left,
          2 * framing.top};
}

// Integer division truncates toward zero, so an overflowing side loses one
// row or column more at its far end.
int CentredOffset(int box, int length) { return (box - length) / 2; }

}  // namespace corvelle
