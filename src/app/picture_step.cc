#include "app/picture_step.h"

#include <map>
#include <optional>
#include <vector>

#include "app/integer_text.h"
#include "app/site.h"
#include "app/thumbnail_pool.h"
#include "image/errors.h"
#include "platform/directory.h"
#include "platform/paths.h"
#include "thumbs/thumbnail_names.h"

namespace corvelle {

namespace {

std::string JoinRelative(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "/" + name;
}

// The shape key of a site's original: how it was put.
std::string OriginalShape(AlbumOriginals originals) {
  switch (originals) {
    case AlbumOriginals::kLink:
      return "original:link";
    case AlbumOriginals::kCopy:
      return "original:copy";
    case AlbumOriginals::kSymlink:
      return "original:symlink";
    case AlbumOriginals::kNone:
      break;
  }
  return {};
}

PictureRequest RequestFor(const FolderInfo& folder, std::size_t i, const AlbumSettings& settings) {
  PictureRequest request;
  request.picture = JoinPath(folder.path, folder.pictures[i]);
  if (!folder.web_copies[i].empty()) {
    // A picture that browsers do not show has a web copy at the usual size
    // even where web copies are not asked for.
    request.web_copy = WebCopyRequest{JoinPath(folder.target, folder.web_copies[i]),
                                      settings.web_size > 0 ? settings.web_size : kDefaultWebSize,
                                      settings.web_quality};
  }
  ThumbnailRequest thumbnail;
  thumbnail.path = JoinPath(folder.target, folder.thumbs[i]);
  if (!folder.thumbs2x[i].empty()) thumbnail.path_2x = JoinPath(folder.target, folder.thumbs2x[i]);
  thumbnail.width = IntegerValue(settings.width).value_or(0);
  thumbnail.height = IntegerValue(settings.height).value_or(0);
  thumbnail.fit = settings.fit;
  request.thumbnails.push_back(thumbnail);
  return request;
}

// A file of the picture's, with its path below the record's root and the
// key of what shaped it.
struct OwnFile {
  std::string path;
  std::string relative;
  std::string shape;
};

bool RecordShowsCurrent(const ThumbnailRecords& records, const OwnFile& file,
                        const std::string& source, const FileStamp& picture) {
  const MadeFile* made = records.previous->Find(file.relative);
  if (!made || made->kind != MadeFileKind::kThumbnail || made->source != source ||
      made->source_stamp != picture || made->shape != file.shape)
    return false;
  if (file.shape == OriginalShape(AlbumOriginals::kSymlink)) return IsSymbolicLink(file.path);
  return StampOf(file.path, false) == made->stamp;
}

// Puts `file` on record; `written` holds the hashes of the files the maker
// wrote (an original is read for its hash).
void Record(const ThumbnailRecords& records, const OwnFile& file, const std::string& source,
            const FileStamp& picture, const std::map<std::string, std::uint64_t>& written) {
  if (!records.current) return;
  MadeFile made{MadeFileKind::kThumbnail, {}, 0, source, picture, file.shape};
  if (file.shape != OriginalShape(AlbumOriginals::kSymlink)) {
    const std::optional<FileStamp> stamp = StampOf(file.path, false);
    const auto hashed = written.find(file.path);
    const std::optional<std::uint64_t> hash =
        hashed != written.end() ? hashed->second : FileContentHash(file.path);
    if (!stamp || !hash) return;
    made.stamp = *stamp;
    made.hash = *hash;
  }
  records.current->Put(file.relative, made);
}

}  // namespace

bool MakesPictureFiles(const AlbumSettings& settings, const FolderInfo& folder, std::size_t i) {
  // The maker also writes a thumbnail in another format than its picture's
  // (a GIF's as JPEG), making its colours fit the format.
  return settings.site() || settings.fit != ThumbnailFit::kBox || !folder.thumbs2x[i].empty() ||
         !folder.web_copies[i].empty() ||
         !SameTextAscii(ExtensionOf(folder.thumbs[i]), ExtensionOf(folder.pictures[i]));
}

void SetUpAlbumMaker(PictureMaker& maker, const AlbumSettings& settings) {
  maker.set_exact(settings.exact_thumbs);
  if (settings.max_pixels > 0) maker.set_max_pixels(settings.max_pixels);
}

const std::string& PictureFilesKeyName(const FolderInfo& folder, std::size_t i) {
  // In place, pictures that share a name but for the extension share a web
  // copy; their steps go one after the other, in listing order.
  return folder.web_copies[i].empty() ? folder.thumbs[i] : folder.web_copies[i];
}

namespace {

// The files that `request` makes of folder.pictures[i], a site's original
// first.
std::vector<OwnFile> OwnFiles(const PictureMaker& maker, const FolderInfo& folder, std::size_t i,
                              const AlbumSettings& settings, const ThumbnailRecords& records,
                              const PictureRequest& request) {
  std::vector<OwnFile> files;
  const std::string& name = folder.pictures[i];
  if (settings.site() && settings.originals != AlbumOriginals::kNone) {
    files.push_back({JoinPath(folder.target, name), JoinRelative(records.folder, name),
                     OriginalShape(settings.originals)});
  }
  for (PlannedFile& planned : maker.PlannedFiles(request)) {
    std::string relative = JoinRelative(records.folder, FileNamePart(planned.path));
    files.push_back({std::move(planned.path), std::move(relative), std::move(planned.shape_key)});
  }
  return files;
}

bool KeepCurrentFiles(const std::vector<OwnFile>& files, const std::string& picture,
                      const std::string& source, const AlbumSettings& settings,
                      const ThumbnailRecords& records) {
  if (!settings.incremental || !records.previous || !records.current || files.empty())
    return false;
  // Most pictures of a first run have no record: no look at the picture then.
  for (const OwnFile& file : files)
    if (!records.previous->Find(file.relative)) return false;
  const std::optional<FileStamp> picture_stamp = StampOf(picture, true);
  if (!IsPlainPicture(FileNamePart(picture), picture_stamp)) return false;
  for (const OwnFile& file : files)
    if (!RecordShowsCurrent(records, file, source, *picture_stamp)) return false;
  for (const OwnFile& file : files) records.current->Put(file.relative, *records.previous->Find(file.relative));
  return true;
}

}  // namespace

bool KeepCurrentPictureFiles(const PictureMaker& maker, const FolderInfo& folder, std::size_t i,
                             const AlbumSettings& settings, const ThumbnailRecords& records) {
  if (!settings.incremental || !records.previous || !records.current) return false;
  const PictureRequest request = RequestFor(folder, i, settings);
  return KeepCurrentFiles(OwnFiles(maker, folder, i, settings, records, request), request.picture,
                          JoinRelative(records.folder, folder.pictures[i]), settings, records);
}

bool MakePictureFiles(PictureMaker& maker, const FolderInfo& folder, std::size_t i,
                      const AlbumSettings& settings, const SkippedPictureEvent& on_skipped,
                      const ThumbnailRecords& records, const PictureWarningEvent& on_warning) {
  const std::string& name = folder.pictures[i];
  const PictureRequest request = RequestFor(folder, i, settings);
  const std::string source = JoinRelative(records.folder, name);
  const std::vector<OwnFile> files = OwnFiles(maker, folder, i, settings, records, request);
  const bool original = settings.site() && settings.originals != AlbumOriginals::kNone;
  if (KeepCurrentFiles(files, request.picture, source, settings, records)) return false;
  const auto remove_files = [&files] {
    for (const OwnFile& file : files) DeleteFileIfPossible(file.path);
  };

  // The picture is looked at anew, as the thumbnail step does; its stamp
  // is taken before it is read (and after its original is put, which may
  // change it).
  std::optional<FileStamp> picture_stamp = StampOf(request.picture, true);
  const bool plain_picture = IsPlainPicture(name, picture_stamp);
  if (!DirectoryExists(folder.path)) throw ImageError("Directory does not exist, " + folder.path);
  if (!plain_picture) {
    remove_files();
    if (on_skipped) on_skipped(request.picture, "hidden or not a plain file");
    return false;
  }
  if (original) {
    PutOriginal(request.picture, files.front().path, settings.originals);
    picture_stamp = StampOf(request.picture, true);
    if (!picture_stamp) return false;
  }
  maker.set_on_skip(on_skipped);
  maker.set_on_warning(on_warning);
  const MadePicture made = maker.Make(request);
  if (!made.made) {
    // A picture that cannot be read has no files: its page is left out of a
    // site, and in place its old thumbnail goes with it.
    remove_files();
    return false;
  }
  for (const OwnFile& file : files) Record(records, file, source, *picture_stamp, made.written);
  return true;
}

}  // namespace corvelle
