/*
 * Defines the base transform's in-place apply, its failing ApplyOnDest and its progress reporting.
 */
#include "thumbs/image_transform.h"

#include "image/draw.h"

namespace corvelle {

void ImageTransform::Apply(Image& image) {
  Image result;
  ApplyOnDest(image, result);
  // Reached only after ApplyOnDest returns, so the empty `result` never replaces `image`.
  Assign(image, &result);
}

void ImageTransform::ApplyOnDest(const Image&, Image&) {
  throw ImageError("Method \"ApplyOnDest\" not implemented for " + ClassName() + " class");
}

void ImageTransform::Report(int value, int max) {
  last_percent_ = ReportProgress(this, value, 0, max, last_percent_, on_progress_);
}

}  // namespace corvelle
