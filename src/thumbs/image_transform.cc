#include "thumbs/image_transform.h"

namespace corvelle {

void TImageTransform::Apply(TDibGraphic& graphic) {
  TDibGraphic result;
  ApplyOnDest(graphic, result);
  graphic.Assign(&result);
}

void TImageTransform::ApplyOnDest(const TDibGraphic&, TDibGraphic&) {
  throw EVavoravaError("Method \"ApplyOnDest\" not implemented for " + ClassName() + " class");
}

void TImageTransform::Report(int value, int max) {
  LastPercent = static_cast<std::uint8_t>(
      ReportProgress(this, value, 0, max, static_cast<std::int8_t>(LastPercent), OnProgress));
}

}  // namespace corvelle
