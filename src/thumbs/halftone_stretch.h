// The averaging stretch: every target pixel is the area-weighted mean of the
// source pixels it covers, so shrinking blends and enlarging repeats source
// pixels, blending only where a target pixel straddles two. It is the
// scaling of 24-bit thumbnails and so is built for speed; the rounding is
// still exact (the true mean, rounded to the nearest, halves up).
#pragma once

#include "image/image.h"

namespace corvelle {

// Stretches the whole of `source` (Rgb24, not empty) over the whole of `dest`
// (any format, not empty; its size and format stay). Palette and gray
// destinations take the nearest entry of their palette for each mean colour.
void StretchHalftone(const Image& source, Image& dest);

// The same for a `source` that holds a picture of whole_width x
// whole_height pixels at eighths/8 of its size, each side rounded up, as a
// JPEG decoder reduces it: every source pixel stands for its 8/eighths
// square of the whole picture, so the last column and row, which stand for
// less, count only for that, and the result lines up with the whole
// picture's. A source of any other size is stretched plainly.
void StretchHalftoneReduced(const Image& source, Image& dest, int whole_width, int whole_height,
                            int eighths);

}  // namespace corvelle
