// Fitting: the sizes that a picture is scaled to for the album's image
// files, and where it lies in a thumbnail's box. Every size here is of the
// picture as it is shown (upright); the thumbnail creator and the picture
// maker turn them to the stored orientation where they read and scale.
//
// Ratios are kept as 32-bit floats and every scaled side is the product in
// extended precision rounded with halves to even, so that all rules round
// alike. It holds no pixels and does no scaling.
#pragma once

#include <optional>

#include "image/codec.h"
#include "image/orientation.h"

namespace corvelle {

// How a picture fills a thumbnail's box.
enum class ThumbnailFit {
  // Fitted by its longer side and centred on the background: nothing of the
  // picture is cut in a square box.
  kBox,
  // Scaled to cover the whole box and cut to its centre: no background
  // shows, unless the picture is smaller than the box and not enlarged.
  kCrop,
};

// The picture's size as it is shown: the sides exchanged for the
// orientations that turn it a quarter.
PictureSize UprightSize(PictureSize stored, Orientation orientation);
// The other way: the stored size of a picture shown at `upright`.
inline PictureSize StoredSize(PictureSize upright, Orientation orientation) {
  return UprightSize(upright, orientation);
}

// The box rule: the scale is the box's side over the picture's longer side
// (its width for a landscape picture, its height for a portrait or square
// one), so in a box that is not square the other side may overflow; a
// short side (below the box's side) that comes out odd and above 1 loses a
// pixel, so that the picture centres without a one-pixel lean. None when
// the picture is smaller than the box on both sides and not to be
// enlarged: it is then shown at its own size. A side may come out 0.
std::optional<PictureSize> BoxFitSize(PictureSize picture, PictureSize box, bool enlarge);

// The crop rule: the scale is the larger of box width / picture width and
// box height / picture height, so the scaled picture covers the box (each
// side at least the box's). None when that would enlarge the picture (it is
// narrower or lower than the box) and it is not to be enlarged: it is then
// shown at its own size.
std::optional<PictureSize> CropFitSize(PictureSize picture, PictureSize box, bool enlarge);

// The picture scaled so that its longer side is `longest` (chosen as the
// box rule chooses it), each side at least 1; the picture itself when its
// longer side is already no more than that: it is never enlarged.
PictureSize LongestSideFitSize(PictureSize picture, int longest);

// A picture placed in a box.
struct Framing {
  PictureSize box;
  // The size the picture is scaled to; none when it is shown at its own.
  std::optional<PictureSize> scaled;
  // Where the top left corner of the (scaled) picture lies in the box:
  // centred, a negative offset where it overflows and is cut. An odd
  // remainder is truncated toward zero, so an overflowing side loses its
  // extra row or column at the far edge.
  int left = 0;
  int top = 0;
};

// The picture placed in the box by `fit` and centred. Sides that would
// round to 0 are kept at 1 pixel.
Framing FrameInBox(PictureSize picture, PictureSize box, ThumbnailFit fit, bool enlarge);

// The same framing at twice the size, for screens of twice the density:
// the box, the scaled size and the offsets doubled, a picture shown at its
// own size scaled to twice that. So it shows exactly what `framing` shows.
Framing Doubled(const Framing& framing, PictureSize picture);

// The offset that centres a side of `length` in a box side of `box`.
int CentredOffset(int box, int length);

}  // namespace corvelle
