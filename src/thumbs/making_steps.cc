/*
 * Implements the shared making steps: choosing a format the writer can hold, scaling a read
 * picture in its stored orientation before turning it, and drawing it on a filled box. The
 * returned reference points at whichever caller-kept image holds the last step.
 */
#include "thumbs/making_steps.h"

#include <cstdint>

#include "codecs/jpeg_codec.h"
#include "image/draw.h"
#include "image/orientation.h"

namespace corvelle {

ImageFormat WritableFormat(ImageFormat format, const Codec& writer) {
  // dynamic_cast also matches types derived from JpegCodec, so they count as JPEG here.
  const bool jpeg = dynamic_cast<const JpegCodec*>(&writer) != nullptr;
  if (jpeg && format != ImageFormat::kGray8 && format != ImageFormat::kRgb24)
    return ImageFormat::kRgb24;
  return format;
}

const Image& ScaleUpright(ResizeTransform& resizer, const Image& picture, const ReadResult& facts,
                          std::optional<PictureSize> upright_size, Image& scaled, Image& upright) {
  const Image* shown = &picture;
  if (upright_size) {
    // The upright target is turned back to the stored orientation. A 300x200 upright size of a
    // quarter-turned picture asks the resizer for 200x300.
    const PictureSize size = StoredSize(*upright_size, facts.orientation);
    resizer.SetSize(size.width, size.height);
    if (facts.eighths < 8) {
      resizer.ApplyOnDestReduced(picture, scaled, facts.size.width, facts.size.height,
                                 facts.eighths);
    } else {
      resizer.ApplyOnDest(picture, scaled);
    }
    shown = &scaled;
  }
  if (facts.orientation != Orientation::kUpright) {
    OrientImage(*shown, upright, facts.orientation);
    shown = &upright;
  }
  return *shown;
}

void ComposeInBox(const Image& shown, PictureSize box, int left, int top, ColourRGB background,
                  ImageFormat format, Image& dest) {
  // The palette goes along only when the box keeps the picture's format; any other format gets
  // none.
  const Palette* palette = format == shown.format() ? &shown.palette() : nullptr;
  dest.NewImage(box.width, box.height, format, palette, static_cast<std::uint16_t>(shown.XDpi()),
                static_cast<std::uint16_t>(shown.YDpi()));
  // Filled before drawing, so the background shows only where the picture leaves the box
  // uncovered.
  dest.Fill(background);
  Canvas(dest).Draw(left, top, shown);
}

}  // namespace corvelle
