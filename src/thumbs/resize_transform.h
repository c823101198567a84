// ResizeTransform: scales an image to NewWidth x NewHeight. By default it
// stretches (averaging 24-bit pictures of more than 1024 pixels, taking the
// nearest pixel otherwise); with Filtered set it resamples with one of the
// six kernels of ResizeFilterTable. The result keeps the source's format
// (or takes TargetFormat when ForceFormat is set) and its resolution.
#pragma once

#include <cstdint>
#include <string>

#include "image/image_format.h"
#include "thumbs/image_transform.h"
#include "thumbs/resample.h"

namespace corvelle {

class ResizeTransform : public ImageTransform {
 public:
  std::string ClassName() const override { return "TResizeTransform"; }

  // Re-creates `dest` at the new size and fills it from `source`. Errors of
  // NewImage and of the resampler propagate; `dest` then holds the blank
  // image of the new size (or is empty when NewImage failed).
  void ApplyOnDest(const Image& source, Image& dest) override;

  std::int32_t NewWidth = 300;
  std::int32_t NewHeight = 200;
  bool Filtered = false;
  bool ForceFormat = false;
  ImageFormat TargetFormat = ImageFormat::Rgb24;
  ResizeFilter FilterKind = ResizeFilter::Triangle;
};

// The stretch that the unfiltered mode uses for a source: averaging for
// 24-bit pictures of more than 1024 pixels, nearest pixel for all others.
enum class StretchMode { ColorOnColor = 3, Halftone = 4 };
StretchMode ChooseStretchMode(const Image& source);

}  // namespace corvelle
