/*
 * Re-creates the destination at the transform's size and format, then fills it either by
 * resampling with a kernel from ResizeFilterTable or by one of three stretches, reporting progress
 * from 0 to 100. The two Apply entry points handle a source that is the destination itself before
 * both reach Resize.
 */
#include "thumbs/resize_transform.h"

#include <cstddef>

#include "image/draw.h"
#include "thumbs/halftone_stretch.h"

namespace corvelle {

StretchMode ChooseStretchMode(const Image& source) {
  return ChooseStretchMode(source.width(), source.height(), source.format());
}

StretchMode ChooseStretchMode(std::int64_t width, std::int64_t height, ImageFormat format) {
  // Needs strictly more than 1024 pixels: a 40 x 30 Rgb24 picture (1200) averages, while 32 x 32
  // (1024) takes the nearest pixel.
  if (width * height > 1024 && format == ImageFormat::kRgb24) return StretchMode::kHalftone;
  return StretchMode::kColourOnColour;
}

void ResizeTransform::ApplyOnDest(const Image& source, Image& dest) {
  if (&source == &dest) {
    // Re-creating dest would free the pixels being read.
    ImageTransform::Apply(dest);
    return;
  }
  Resize(source, dest, nullptr);
}

void ResizeTransform::ApplyOnDestReduced(const Image& source, Image& dest, int whole_width,
                                         int whole_height, int eighths) {
  const Reduction reduction{whole_width, whole_height, eighths};
  if (&source == &dest) {
    // Resizes from a copy, since NewImage on dest would otherwise drop the pixels being read.
    Image copy;
    Assign(copy, &source);
    Resize(copy, dest, &reduction);
    return;
  }
  Resize(source, dest, &reduction);
}

void ResizeTransform::Resize(const Image& source, Image& dest, const Reduction* reduction) {
  ResetProgress();
  Report(0, 100);

  const ImageFormat format = force_format_ ? target_format_ : source.format();
  // The source palette is passed only when the format is kept; a forced other format gets none.
  const Palette* palette = format == source.format() ? &source.palette() : nullptr;
  dest.NewImage(width_, height_, format, palette, static_cast<std::uint16_t>(source.XDpi()),
                static_cast<std::uint16_t>(source.YDpi()));

  if (filtered_) {
    const auto kind = static_cast<std::size_t>(filter_);
    // Rejects a filter value beyond the table's six rows before indexing it.
    if (kind >= ResizeFilterTable.size()) throw ImageError("Unknown resize filter");
    Resample(source, dest, ResizeFilterTable[kind].kernel, ResizeFilterTable[kind].support, *this);
    Report(100, 100);
    return;
  }

  Report(50, 100);
  // An empty source has nothing to stretch; dest keeps its blank pixels.
  if (!source.empty()) {
    // The reduction only matters for 24-bit sources; any other source falls through to the usual
    // choice of stretch.
    if (reduction && source.format() == ImageFormat::kRgb24) {
      StretchHalftoneReduced(source, dest, reduction->whole_width, reduction->whole_height,
                             reduction->eighths);
    } else if (ChooseStretchMode(source) == StretchMode::kHalftone) {
      StretchHalftone(source, dest);
    } else {
      StretchNearest(source, dest, Rect{0, 0, width_, height_});
    }
  }
  Report(100, 100);
}

}  // namespace corvelle
