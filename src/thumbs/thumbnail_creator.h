// ThumbnailCreator: turns a list of picture files into thumbnail files.
//
// Each picture is read through the format registry, fitted into a box of
// Width x Height pixels with its proportions kept, centred on an image of
// exactly the box size filled with BackgroundColor, and written in the
// picture's own format under the picture's name with Suffix before the
// extension. Pictures smaller than the box on both sides are centred at
// their own size unless Enlarge is set. A picture that cannot be read is
// skipped (OnSkip is told); every other failure ends Execute.
//
// It is not a general image pipeline: the fitting rules are the album's own
// and the scaling is always the owned ResizeTransform's.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "image/image_format.h"
#include "image/progress.h"
#include "platform/directory.h"
#include "thumbs/resize_transform.h"

namespace corvelle {

class Image;

class ThumbnailCreator {
 public:
  // Names a thumbnail instead of the default rule; a plain function, so it
  // carries no object.
  using ThumbNameEvent = void (*)(const std::string& file_name, std::string& thumb_name);
  // Told each picture that Execute skips because it cannot be read, with the
  // reason (the reader's message).
  using SkipEvent = std::function<void(const std::string& file_name, const std::string& reason)>;

  ThumbnailCreator() = default;
  virtual ~ThumbnailCreator() = default;
  ThumbnailCreator(const ThumbnailCreator&) = delete;
  ThumbnailCreator& operator=(const ThumbnailCreator&) = delete;

  // The thumbnail's path for a picture: OnThumbName's answer, or the
  // picture's path with Suffix before its extension; with an OutputFolder
  // only the file-name part of that name is kept, inside the folder.
  virtual std::string GetThumbName(const std::string& file_name);

  // Makes every fitted picture the Resizer's TargetFormat (Rgb24 unless
  // changed); pictures that are only centred keep their format.
  void SetForceFormat(bool value);

  // ImageError "Directory does not exist, " + folder when there is no
  // such directory (an empty name included); OutputFolder is then unchanged.
  void SetOutputFolder(const std::string& folder);
  const std::string& OutputFolder() const { return output_folder_; }

  // Appends every registered picture that matches `mask` (folder part, then a
  // file-name mask with '*' and '?', letters matched without regard to
  // case), in listing order; a mask without wildcards takes the file of
  // exactly that name when there is one. Only plain files with an extension
  // are taken, read-only ones included; hidden files, folders and special
  // files are passed over. A mask whose folder does not exist adds nothing.
  void AddFiles(const std::string& mask);

  // Makes one thumbnail per entry of Files, reporting progress at the start,
  // after each entry and at the end (also when an error ends the run). A
  // thumbnail name that leads to the picture itself is refused with
  // ImageError before anything is written.
  void Execute();

  int Width = 60;
  int Height = 60;
  bool Enlarge = false;
  std::vector<std::string> Files;
  ThumbNameEvent OnThumbName = nullptr;
  std::string Suffix = "_thumb";
  ProgressEvent OnProgress;
  ColourRGB BackgroundColor = 0xFFFFFF;
  ResizeTransform Resizer;
  SkipEvent OnSkip;

 private:
  void AddIfPicture(const std::string& folder, const DirEntry& entry);
  void MakeThumbnail(const std::string& file_name);
  void Fit(Image& source);
  void Compose(const Image& source, Image& dest) const;
  void Report(int value, int count) const;

  std::string output_folder_;
};

}  // namespace corvelle
