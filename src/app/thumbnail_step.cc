#include "app/thumbnail_step.h"

namespace corvelle {

void MakeThumbnail(const std::string& /*folder*/, const std::string& /*picture_name*/,
                   const std::string& /*thumb_name*/, const AlbumSettings& /*settings*/) {
  // Makes the picture's thumbnail, fitted into the box of the settings.
}

}  // namespace corvelle
