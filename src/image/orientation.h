// Orientation: how a stored picture is to be turned and mirrored to be seen
// upright, numbered as cameras record it in the Exif Orientation tag, and
// the pixel copy that applies it. It knows nothing of Exif data itself: the
// JPEG codec reads the tag (codecs/exif_orientation.h).
#pragma once

#include <cstdint>

#include "image/image.h"

namespace corvelle {

// Each value says where the stored picture's top row and left column are
// seen: kTurnedRight (6) is shown after a quarter turn clockwise, its
// stored top row becoming the right column.
enum class Orientation : std::uint8_t {
  kUpright = 1,      // as stored
  kMirrored = 2,     // left and right exchanged
  kTurned180 = 3,    // half a turn
  kFlipped = 4,      // top and bottom exchanged
  kTransposed = 5,   // mirrored along the diagonal from the top left
  kTurnedRight = 6,  // a quarter turn clockwise shows it upright
  kTransverse = 7,   // mirrored along the diagonal from the top right
  kTurnedLeft = 8,   // a quarter turn anticlockwise shows it upright
};

// The orientation of an Exif tag value; kUpright for anything but 1 to 8.
Orientation OrientationFromTag(int value);

// True for the orientations whose upright picture is as wide as the stored
// one is high (5 to 8).
bool SwapsSides(Orientation orientation);

// Makes `dest` the upright picture of `source` (not empty, not `dest`): the
// same format, palette and pixels, turned and mirrored; for 5 to 8 its width
// is the source's height and the resolutions change places too. Fails as
// NewImage does.
void OrientImage(const Image& source, Image& dest, Orientation orientation);

}  // namespace corvelle
