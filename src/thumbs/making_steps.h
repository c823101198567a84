// The steps that the thumbnail creator and the picture maker take alike
// with a picture they have read (see MakingSettings::ReadOrSkip): scaling
// it in its stored orientation and turning it upright, and composing it in
// a box on the background. Each step works in images that the caller
// keeps, so that their memory serves picture after picture.
#pragma once

#include <optional>

#include "image/codec.h"
#include "image/image.h"
#include "thumbs/fitting.h"
#include "thumbs/resize_transform.h"

namespace corvelle {

// The picture that `reader` read into `picture` (with `facts`), scaled by
// `resizer` to `upright_size` (as shown) and turned upright: scaled in its
// stored orientation, which costs less to turn afterwards and gives the same
// averages, weighing a reduced read's pixels by what each stands for.
// Without a size it is only turned. Returns the image that holds the
// result: `picture` itself when neither step was needed, else `scaled` or
// `upright`. Fails as the resizer and OrientImage do.
const Image& ScaleUpright(ResizeTransform& resizer, const Image& picture, const ReadResult& facts,
                          std::optional<PictureSize> upright_size, Image& scaled, Image& upright);

// The pixel format in which an image of `format` is written by `writer`:
// JPEG holds gray (8-bit) and true colour only, so other pictures go to it
// in true colour; every other writer takes the format as it is.
ImageFormat WritableFormat(ImageFormat format, const Codec& writer);

// Makes `dest` an image of `box` in `format` (with the picture's palette
// when that is the picture's format, and its resolution), filled with
// `background`, with `shown` drawn at its own size with its top left corner
// at (left, top), clipped to the box.
void ComposeInBox(const Image& shown, PictureSize box, int left, int top, ColourRGB background,
                  ImageFormat format, Image& dest);

}  // namespace corvelle
