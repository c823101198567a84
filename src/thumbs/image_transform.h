// ImageTransform: the base of the small objects that change a Image.
// A transform writes its result into a separate image (ApplyOnDest) and
// builds the in-place change (Apply) on that. It is no image itself and
// holds nothing between calls but its progress state.
#pragma once

#include <cstdint>
#include <string>

#include "image/image.h"
#include "image/progress.h"

namespace corvelle {

class ImageTransform {
 public:
  ImageTransform() = default;
  virtual ~ImageTransform() = default;
  ImageTransform(const ImageTransform&) = delete;
  ImageTransform& operator=(const ImageTransform&) = delete;

  virtual std::string ClassName() const { return "TImageTransform"; }

  // Changes `graphic` in place: the result is made in a temporary image and
  // assigned back, so `graphic` keeps its class (a JPEG image stays one).
  // When the transform fails, `graphic` is left as it was.
  virtual void Apply(Image& graphic);

  // Writes the transformed `source` into `dest`. The base has no transform
  // and fails with ImageError: Method "ApplyOnDest" not implemented for
  // <class name> class.
  virtual void ApplyOnDest(const Image& source, Image& dest);

  // Progress (sender: this transform). LastPercent is the percent last
  // reported within the current operation; 255 (-1 as a signed byte) means
  // none yet.
  ProgressEvent OnProgress;
  std::uint8_t LastPercent = 255;

  // One ReportProgress call with this transform as sender and its kept
  // percent; the returned percent becomes the kept one.
  void Report(int value, int max);
};

}  // namespace corvelle
