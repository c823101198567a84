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

namespace {

std::string JoinRelative(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "/" + name;
}

// Whether the record shows `thumbnail` as made from the picture as it is
// now, with the options of this run, and untouched since.
bool RecordShowsCurrent(const MadeFile* made, const std::string& source,
                        const std::optional<FileStamp>& picture, const std::string& shape,
                        const std::string& thumbnail) {
  if (!made || made->kind != MadeFileKind::kThumbnail || !picture) return false;
  if (made->source != source || made->source_stamp != *picture || made->shape != shape)
    return false;
  return StampOf(thumbnail, false) == made->stamp;
}

// What stands at a thumbnail's name and is no regular file of its own (a
// link, or another name of the picture itself) goes before the new
// thumbnail is made; a regular file is replaced only once the new one is
// whole.
void ClearThumbnailName(const std::string& picture, const std::string& thumbnail) {
  if (!StampOf(thumbnail, false) || IdentityOf(thumbnail) == IdentityOf(picture))
    DeleteFileIfPossible(thumbnail);
}

}  // namespace

bool IsPlainPicture(const std::string& picture_name, const std::optional<FileStamp>& stamp) {
  return stamp && !picture_name.starts_with('.') && IsAnyPictureName(picture_name);
}

bool KeepCurrentThumbnail(const ThumbnailCreator& creator, const std::string& folder,
                          const std::string& picture_name, const std::string& thumb_name,
                          const AlbumSettings& settings, const ThumbnailRecords& records) {
  if (!settings.incremental || !records.previous || !records.current) return false;
  const std::string thumb_path = JoinRelative(records.folder, thumb_name);
  const MadeFile* made = records.previous->Find(thumb_path);
  if (!made) return false;
  const std::optional<FileStamp> picture_stamp = StampOf(JoinPath(folder, picture_name), true);
  if (!IsPlainPicture(picture_name, picture_stamp) ||
      !RecordShowsCurrent(made, JoinRelative(records.folder, picture_name), picture_stamp,
                          creator.ShapeKey(), JoinPath(folder, thumb_name)))
    return false;
  records.current->Put(thumb_path, *made);
  return true;
}

bool RemakeThumbnail(ThumbnailCreator& creator, const std::string& folder,
                     const std::string& picture_name, const std::string& thumb_name,
                     const AlbumSettings& settings, const SkippedPictureEvent& on_skipped,
                     const ThumbnailRecords& records, const PictureWarningEvent& on_warning) {
  const std::string picture = JoinPath(folder, picture_name);
  const std::string thumbnail = JoinPath(folder, thumb_name);
  const std::string thumb_path = JoinRelative(records.folder, thumb_name);
  const std::string picture_path = JoinRelative(records.folder, picture_name);
  creator.set_on_skip(on_skipped);
  creator.set_on_warning(on_warning);
  // The picture is looked at anew: it may have changed since the listing,
  // and only a plain file (no hidden one, no folder, no special file) gets
  // a thumbnail. Its stamp is taken before it is read, so that a picture
  // that changes while it is read differs from its record on the next run.
  if (KeepCurrentThumbnail(creator, folder, picture_name, thumb_name, settings, records))
    return false;
  const std::optional<FileStamp> picture_stamp = StampOf(picture, true);
  const bool plain_picture = IsPlainPicture(picture_name, picture_stamp);
  const std::string shape = creator.ShapeKey();

  // A folder that vanished since it was listed ends the run rather than
  // passing its pictures over one by one.
  if (!DirectoryExists(folder)) throw ImageError("Directory does not exist, " + folder);
  if (!plain_picture) {
    DeleteFileIfPossible(thumbnail);
    if (on_skipped) on_skipped(picture, "hidden or not a plain file");
    return false;
  }
  ClearThumbnailName(picture, thumbnail);
  if (!creator.MakeThumbnail(picture, thumbnail)) {
    // The picture can no longer be read: its old thumbnail goes with it.
    DeleteFileIfPossible(thumbnail);
    return false;
  }
  if (records.current && picture_stamp) {
    // The bytes were hashed as they were written: the file is not read back.
    if (const std::optional<FileStamp> stamp = StampOf(thumbnail, false)) {
      records.current->Put(thumb_path, MadeFile{MadeFileKind::kThumbnail, *stamp, creator.written_hash(),
                                                picture_path, *picture_stamp, shape});
    }
  }
  return true;
}

}  // namespace corvelle
