// The album's thumbnail step: remakes the thumbnail of one picture during
// the scan of a folder.
#pragma once

#include <string>

#include "app/album.h"

namespace corvelle {

// Remakes `thumb_name` from `picture_name`, both bare names in `folder`, the
// folder being scanned. Errors that end the run propagate.
void MakeThumbnail(const std::string& folder, const std::string& picture_name,
                   const std::string& thumb_name, const AlbumSettings& settings);

}  // namespace corvelle
