// ThumbnailCreator: turns picture files into thumbnail files.
//
// Each picture is read through the format registry, turned upright as its
// Exif orientation says, fitted into a box of width x height pixels with its
// proportions kept, centred on an image of exactly the box size filled with
// the background colour, and written in the format of its thumbnail name
// (ThumbnailName: the picture's own where it is written, else JPEG, or PNG
// for a picture whose header declares transparency), in the picture's
// pixel format where that format holds it and in true colour otherwise
// (a palette GIF's JPEG thumbnail). Pictures smaller than the box on both
// sides are centred at their own size unless enlarge is set. A picture that cannot be read is skipped (the skip handler
// is told); one that the reader reads past damage gets its thumbnail of
// what could be read, and the warning handler is told the reader's
// warnings; every other failure ends the work.
//
// A 24-bit picture that the averaging stretch shrinks is read at the
// smallest scale its reader offers that still covers twice its fitted size
// (a JPEG's M/8, a WebP's scaled decoding, a HEIF's stored thumbnail, a PNG
// or TIFF reduced by whole blocks), unless exact is set; its thumbnail then
// differs from the exact one by about a level per colour channel on
// average. The fitted size and placement always come from
// the whole picture's size.
//
// MakeThumbnail makes one thumbnail under a name the caller gives; Execute
// makes one for every entry of files(), named by ThumbnailPath.
//
// It is not a general image pipeline: the fitting rules are the album's own
// and the scaling is always the owned ResizeTransform's. A creator keeps
// its working images from picture to picture, so their memory is taken
// once; it is used by one thread at a time, and creators on different
// threads share nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "image/codec.h"
#include "image/image.h"
#include "image/image_format.h"
#include "image/progress.h"
#include "thumbs/making_settings.h"
#include "thumbs/resize_transform.h"
#include "thumbs/thumbnail_names.h"

namespace corvelle {

// Every picture file that `mask` names (folder part, then a file-name mask
// with '*' and '?', letters matched without regard to case), in listing
// order, as the folder part followed by the name; a mask without wildcards
// takes the file of exactly that name when there is one. Only entries that
// IsPictureFile accepts are taken. A mask whose folder does not exist gives
// nothing.
std::vector<std::string> FindPictures(const std::string& mask);

class ThumbnailCreator : public MakingSettings {
 public:
  // Names a thumbnail instead of the default rule; a plain function, so it
  // carries no object.
  using ThumbNameEvent = void (*)(const std::string& file_name, std::string& thumb_name);
  // Told each picture that is skipped because it cannot be read, with the
  // reason (the reader's message).
  using SkipEvent = PictureSkipEvent;

  ThumbnailCreator() = default;
  virtual ~ThumbnailCreator() = default;
  ThumbnailCreator(const ThumbnailCreator&) = delete;
  ThumbnailCreator& operator=(const ThumbnailCreator&) = delete;

  // The box, 60 x 60 unless set.
  int width() const { return width_; }
  void set_width(int width) { width_ = width; }
  int height() const { return height_; }
  void set_height(int height) { height_ = height; }
  // Placed between a picture's base name and its extension; "_thumb" unless
  // set.
  const std::string& suffix() const { return suffix_; }
  void set_suffix(std::string suffix) { suffix_ = std::move(suffix); }
  // Enlarge, exact, the pixel limit, the background colour and the skip
  // handler are MakingSettings'.

  // Optional handlers; see the types above and ProgressEvent.
  void set_on_thumb_name(ThumbNameEvent handler) { on_thumb_name_ = handler; }
  void set_on_progress(ProgressEvent handler) { on_progress_ = std::move(handler); }

  // The transform that scales each fitted picture.
  ResizeTransform& resizer() { return resizer_; }

  // Makes every fitted picture the resizer's TargetFormat (Rgb24 unless
  // changed); pictures that are only centred keep their format.
  void set_force_format(bool value);

  // ImageError "Directory does not exist, " + folder when there is no
  // such directory (an empty name included); the output folder is then
  // unchanged. Empty (the default) writes each thumbnail beside its picture.
  void SetOutputFolder(const std::string& folder);
  const std::string& output_folder() const { return output_folder_; }

  // The pictures that Execute works through, in order.
  const std::vector<std::string>& files() const { return files_; }
  void set_files(std::vector<std::string> files) { files_ = std::move(files); }
  // Appends FindPictures(mask) to files().
  void AddFiles(const std::string& mask);

  // The thumbnail's path for a picture: the thumb-name handler's answer, or
  // ThumbnailName(picture, suffix(), DeclaresTransparency(picture)), which
  // reads the header of a picture in a format that is only read; with an
  // output folder only the file-name part of that name is kept, inside the
  // folder.
  virtual std::string ThumbnailPath(const std::string& picture);

  // Makes the thumbnail `thumbnail` of the picture `picture` (both paths),
  // replacing a file of that name (a symbolic link there is replaced, not
  // followed) in one step, so that a failure leaves the old file. Returns
  // false when the picture cannot be read: the skip handler is told and
  // nothing is written. Throws ImageError, before anything is written, when
  // either name has no registered format or the thumbnail would be the
  // picture itself; FileError `Cannot create file "NAME". REASON` when the
  // thumbnail cannot be written (an existing one without write permission
  // included); every other failure (resizing) travels on as well.
  bool MakeThumbnail(const std::string& picture, const std::string& thumbnail);
  // The ContentHash of the thumbnail that MakeThumbnail wrote last.
  std::uint64_t written_hash() const { return written_hash_; }

  // True when `thumbnail` is a regular file (no link) modified after the
  // picture `picture` was last changed (its modification time, and its
  // status-change time, which no tool sets back, so that a picture
  // replaced by an older one counts as changed) that has the box size and
  // the pixel format that this creator would make of the picture, judged
  // from the headers of both files without decoding them (a thumbnail cut
  // short is not current). The background colour cannot be told from a
  // header and is not judged.
  bool ThumbnailIsCurrent(const std::string& picture, const std::string& thumbnail) const;

  // Everything that shapes the thumbnails this creator makes (the box, the
  // colours, how pictures are read and scaled, and the way of making them)
  // as a text that differs whenever any of it does: what a record of a
  // thumbnail is compared with.
  std::string ShapeKey() const;

  // Makes one thumbnail per entry of files(), each under its ThumbnailPath,
  // reporting progress at the start, after each entry and at the end (also
  // when an error ends the run, which leaves the remaining entries undone).
  void Execute();

 private:
  // The size a picture with these facts is scaled to, as it is shown; none
  // when it is only centred.
  std::optional<PictureSize> FittedSize(const ReadResult& facts) const;
  // The size read for `facts`: the scaled size (in the stored orientation)
  // where the averaging stretch would shrink the whole picture, else 0 x 0
  // (the whole picture).
  PictureSize ReducedReadSize(const ReadResult& facts) const;
  void Report(int value, int count) const;

  int width_ = 60;
  int height_ = 60;
  std::vector<std::string> files_;
  ThumbNameEvent on_thumb_name_ = nullptr;
  std::string suffix_{kThumbnailSuffix};
  ProgressEvent on_progress_;
  ResizeTransform resizer_;
  std::string output_folder_;

  // The working images, kept so that their memory serves picture after
  // picture: the picture as read, scaled, turned upright, and composed.
  Image picture_;
  Image scaled_;
  Image upright_;
  Image thumbnail_;
  std::uint64_t written_hash_ = 0;
};

}  // namespace corvelle
