#include "thumbs/image_transform.h"

namespace corvelle {

void ImageTransform::Apply(Image& graphic) {
  Image result;
  ApplyOnDest(graphic, result);
  graphic.Assign(&result);
}

void ImageTransform::ApplyOnDest(const Image&, Image&) {
  throw ImageError("Method \"ApplyOnDest\" not implemented for " + ClassName() + " class");
}

void ImageTransform::Report(int value, int max) {
  LastPercent = static_cast<std::uint8_t>(
      ReportProgress(this, value, 0, max, static_cast<std::int8_t>(LastPercent), OnProgress));
}

}  // namespace corvelle
