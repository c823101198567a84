// Conversions between Image and Qt's QImage. With the clipboard and the frame
// timer the only places where the image library meets the toolkit; the core
// library never includes Qt.
#pragma once

#include <QImage>

#include "image/image.h"

namespace corvelle {

// Replaces `dest` by a copy of `source`: 1-bit images become Mono1 and
// 8-bit indexed ones Palette8, each with its colour table; Grayscale8 becomes
// Gray8 and every other format Rgb24. The resolution goes through whole dots
// per inch (0 when unknown or above 65535, which NewImage reads as the
// screen's). A null QImage fails with ImageError "Invalid bitmap" and
// leaves `dest` as it was.
void AssignFromQImage(Image& dest, const QImage& source);

// A QImage of the same pixels and resolution: Mono for Mono1, Indexed8 for
// the other palette formats (the table covers every index in use; entries
// past the palette's count are black), BGR888 for Rgb24. A null QImage for
// an empty image.
QImage ToQImage(const Image& source);

}  // namespace corvelle
