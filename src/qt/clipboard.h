// The system clipboard through Qt: an Image goes on it as a picture and
// comes back from it. Both calls need a running QGuiApplication and run on
// its thread.
#pragma once

#include "image/image.h"

namespace corvelle {

// Puts the image on the system clipboard; an empty image fails with
// ImageError "CopyBitmap: CreateBitmap failed".
void CopyToClipboard(const Image& image);

// Replaces `image` by the clipboard's picture (see AssignFromQImage);
// ImageError "Unknown clipboard format, 2" when the clipboard holds none,
// and then `image` stays as it was.
void LoadFromClipboard(Image& image);

}  // namespace corvelle
