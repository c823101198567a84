// The album's thumbnail step: remakes the thumbnail of one picture during
// the scan of a folder.
#pragma once

#include <optional>
#include <string>

#include "app/album.h"
#include "app/manifest.h"
#include "thumbs/thumbnail_creator.h"

namespace corvelle {

// Sets `creator` up for the album's thumbnails: the settings' box, how
// pictures are read, and the pixel limit.
void SetUpAlbumCreator(ThumbnailCreator& creator, const AlbumSettings& settings);

// The records that a run keeps of its thumbnails (see manifest.h): the last
// run's, read only, and this run's, which each thumbnail made or kept is
// put in. Both null in a run that keeps none.
struct ThumbnailRecords {
  const Manifest* previous = nullptr;
  Manifest* current = nullptr;
  std::string folder;  // the folder's path below the root ("" for the root)
};

// Remakes `thumb_name` from `picture_name`, both bare names in `folder`, the
// folder being scanned, with `creator` set up by SetUpAlbumCreator for
// `settings`: a new one is made at the settings' box size in the picture's
// format and put in place of the old one, which stays should the writing
// fail. In an incremental run a thumbnail is kept when the last run's
// record shows it unchanged since it was made, from this very picture
// (unchanged too) with the same options. A picture that is not a plain file
// (hidden, a folder, a special file) or cannot be read gets no thumbnail,
// loses its old one and is told to `on_skipped`, if set; the reader's
// warnings of a picture read past damage go to `on_warning`, if set.
// Returns whether a thumbnail was made (not when one was kept). Errors that
// end the run
// propagate, among them a folder that no longer exists and a thumbnail
// that cannot be written. Safe on several threads at once for different
// files, each with a creator of its own.
bool RemakeThumbnail(ThumbnailCreator& creator, const std::string& folder,
                     const std::string& picture_name, const std::string& thumb_name,
                     const AlbumSettings& settings, const SkippedPictureEvent& on_skipped = {},
                     const ThumbnailRecords& records = {},
                     const PictureWarningEvent& on_warning = {});
// Whether a picture may get files made from it: a regular file (it has a
// `stamp`, links followed) whose name is no hidden one.
bool IsPlainPicture(const std::string& picture_name, const std::optional<FileStamp>& stamp);

// The first part of RemakeThumbnail in an incremental run: when the record
// shows the thumbnail current, puts its entry into this run's record and
// returns true. Writes nothing and opens no file.
bool KeepCurrentThumbnail(const ThumbnailCreator& creator, const std::string& folder,
                          const std::string& picture_name, const std::string& thumb_name,
                          const AlbumSettings& settings, const ThumbnailRecords& records);
// The same with a creator made for the one picture.
bool RemakeThumbnail(const std::string& folder, const std::string& picture_name,
                     const std::string& thumb_name, const AlbumSettings& settings,
                     const SkippedPictureEvent& on_skipped = {});

}  // namespace corvelle
