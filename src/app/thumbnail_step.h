// The album's thumbnail step: remakes the thumbnail of one picture during
// the scan of a folder.
#pragma once

#include <string>

#include "app/album.h"
#include "thumbs/thumbnail_creator.h"

namespace corvelle {

// Sets `creator` up for the album's thumbnails: the settings' box, how
// pictures are read, and the pixel limit.
void SetUpAlbumCreator(ThumbnailCreator& creator, const AlbumSettings& settings);

// Remakes `thumb_name` from `picture_name`, both bare names in `folder`, the
// folder being scanned, with `creator` set up by SetUpAlbumCreator for
// `settings`: the old thumbnail is deleted (a failure to delete is
// ignored) and a new one is made at the settings' box size in the picture's
// format. In an incremental run a thumbnail that is current (see
// ThumbnailCreator::ThumbnailIsCurrent) of a plain picture file is kept. A
// picture that is not a plain file (hidden, a folder, a special file) or
// cannot be read gets no thumbnail and is told to `on_skipped`, if set.
// Returns whether a thumbnail was made (not when one was kept). Errors that
// end the run propagate, among them a folder that no longer exists and a
// thumbnail that cannot be written. Safe on several threads at once for
// different files, each with a creator of its own.
bool RemakeThumbnail(ThumbnailCreator& creator, const std::string& folder,
                     const std::string& picture_name, const std::string& thumb_name,
                     const AlbumSettings& settings, const SkippedPictureEvent& on_skipped = {});
// The same with a creator made for the one picture.
bool RemakeThumbnail(const std::string& folder, const std::string& picture_name,
                     const std::string& thumb_name, const AlbumSettings& settings,
                     const SkippedPictureEvent& on_skipped = {});

}  // namespace corvelle
