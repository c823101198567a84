#include "thumbs/image_transform.h"

#include "image/draw.h"

namespace corvelle {

void ImageTransform::Apply(Image& graphic) {
  Image result;
  ApplyOnDest(graphic, result);
  Assign(graphic, &result);
}

void ImageTransform::ApplyOnDest(const Image&, Image&) {
  throw ImageError("Method \"ApplyOnDest\" not implemented for " + ClassName() + " class");
}

void ImageTransform::Report(int value, int max) {
  LastPercent = static_cast<std::uint8_t>(
      ReportProgress(this, value, 0, max, static_cast<std::int8_t>(LastPercent), OnProgress));
}

}  // namespace corvelle
