#include "app/thumbnail_step.h"

#include <optional>

#include "app/integer_text.h"
#include "image/errors.h"
#include "platform/directory.h"
#include "platform/paths.h"
#include "thumbs/thumbnail_creator.h"
#include "thumbs/thumbnail_names.h"

namespace corvelle {

void SetUpAlbumCreator(ThumbnailCreator& creator, const AlbumSettings& settings) {
  creator.set_width(IntegerValue(settings.width).value_or(0));
  creator.set_height(IntegerValue(settings.height).value_or(0));
  creator.set_exact(settings.exact_thumbs);
  if (settings.max_pixels > 0) creator.set_max_pixels(settings.max_pixels);
}

bool RemakeThumbnail(const std::string& folder, const std::string& picture_name,
                     const std::string& thumb_name, const AlbumSettings& settings,
                     const SkippedPictureEvent& on_skipped) {
  ThumbnailCreator creator;
  SetUpAlbumCreator(creator, settings);
  return RemakeThumbnail(creator, folder, picture_name, thumb_name, settings, on_skipped);
}

bool RemakeThumbnail(ThumbnailCreator& creator, const std::string& folder,
                     const std::string& picture_name, const std::string& thumb_name,
                     const AlbumSettings& settings, const SkippedPictureEvent& on_skipped) {
  const std::string picture = JoinPath(folder, picture_name);
  const std::string thumbnail = JoinPath(folder, thumb_name);
  creator.set_on_skip(on_skipped);
  // The entry is looked up anew: the picture may have changed since the
  // listing, and only a plain file gets a thumbnail.
  const std::optional<DirEntry> entry = FindDirEntry(folder, picture_name);
  const bool plain_picture = entry && IsPictureFile(*entry);
  if (settings.incremental && plain_picture && creator.ThumbnailIsCurrent(picture, thumbnail))
    return false;

  DeleteFileIfPossible(thumbnail);
  // A folder that vanished since it was listed ends the run rather than
  // passing its pictures over one by one.
  if (!DirectoryExists(folder)) throw ImageError("Directory does not exist, " + folder);
  if (!plain_picture) {
    if (on_skipped) on_skipped(picture, "hidden or not a plain file");
    return false;
  }

  return creator.MakeThumbnail(picture, thumbnail);
}

}  // namespace corvelle
