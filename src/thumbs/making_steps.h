// The steps that the thumbnail creator and the picture maker take alike:
// reading a picture or telling why it is passed over, scaling it in its
// stored orientation and turning it upright, and composing it in a box on
// the background. Each step works in images that the caller keeps, so that
// their memory serves picture after picture.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "image/codec.h"
#include "image/image.h"
#include "thumbs/fitting.h"
#include "thumbs/resize_transform.h"

namespace corvelle {

// Told each picture that is passed over because it cannot be read, with the
// reason (the reader's message).
using PictureSkipEvent =
    std::function<void(const std::string& file_name, const std::string& reason)>;

// Reads `picture` with `reader` into `image` as `options` say. Nothing when
// reading fails in any way (a damaged file, one above the pixel limit, one
// that cannot be opened): `on_skip`, when set, is told the reader's message.
std::optional<ReadResult> ReadOrSkip(const Codec& reader, const std::string& picture,
                                     Image& image, const ReadOptions& options,
                                     const PictureSkipEvent& on_skip);

// The picture that `reader` read into `picture` (with `facts`), scaled by
// `resizer` to `upright_size` (as shown) and turned upright: scaled in its
// stored orientation, which costs less to turn afterwards and gives the same
// averages, weighing a reduced read's pixels by what each stands for.
// Without a size it is only turned. Returns the image that holds the
// result: `picture` itself when neither step was needed, else `scaled` or
// `upright`. Fails as the resizer and OrientImage do.
const Image& ScaleUpright(ResizeTransform& resizer, const Image& picture, const ReadResult& facts,
                          std::optional<PictureSize> upright_size, Image& scaled, Image& upright);

// Makes `dest` an image of `box` in `format` (with the picture's palette
// when that is the picture's format, and its resolution), filled with
// `background`, with `shown` drawn at its own size with its top left corner
// at (left, top), clipped to the box.
void ComposeInBox(const Image& shown, PictureSize box, int left, int top, ColourRGB background,
                  ImageFormat format, Image& dest);

}  // namespace corvelle
