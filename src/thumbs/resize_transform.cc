#include "thumbs/resize_transform.h"

#include <cstddef>

#include "image/draw.h"
#include "thumbs/halftone_stretch.h"

namespace corvelle {

StretchMode ChooseStretchMode(const Image& source) {
  const auto pixels = static_cast<std::int64_t>(source.Width()) * source.Height();
  if (pixels > 1024 && source.Format() == ImageFormat::Rgb24) return StretchMode::Halftone;
  return StretchMode::ColorOnColor;
}

void ResizeTransform::ApplyOnDest(const Image& source, Image& dest) {
  if (&source == &dest) {
    // Re-creating dest would free the pixels being read.
    ImageTransform::Apply(dest);
    return;
  }
  LastPercent = 255;
  Report(0, 100);

  const ImageFormat format = ForceFormat ? TargetFormat : source.Format();
  const Palette* palette = format == source.Format() ? &source.GetPalette() : nullptr;
  dest.NewImage(NewWidth, NewHeight, format, palette, static_cast<std::uint16_t>(source.XDpi()),
                static_cast<std::uint16_t>(source.YDpi()));

  if (Filtered) {
    const auto kind = static_cast<std::size_t>(FilterKind);
    if (kind >= ResizeFilterTable.size()) throw ImageError("Unknown resize filter");
    Resample(source, dest, ResizeFilterTable[kind].kernel, ResizeFilterTable[kind].support, *this);
    Report(100, 100);
    return;
  }

  Report(50, 100);
  // An empty source has nothing to stretch; dest keeps its blank pixels.
  if (!source.Empty()) {
    if (ChooseStretchMode(source) == StretchMode::Halftone) {
      StretchHalftone(source, dest);
    } else {
      StretchNearest(source, dest, Rect{0, 0, NewWidth, NewHeight});
    }
  }
  Report(100, 100);
}

}  // namespace corvelle
