#include "thumbs/thumbnail_creator.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>

#include "image/draw.h"
#include "image/errors.h"
#include "image/image.h"
#include "image/integer_math.h"
#include "image/registry.h"
#include "image/rounding.h"
#include "platform/directory.h"
#include "platform/paths.h"

namespace corvelle {

namespace {

// Attribute bits that a picture may carry and still be taken.
constexpr std::uint32_t kAcceptedAttributes = kAttrReadOnly | kAttrArchive;

// A fitted side: the product in extended precision, halves rounded to even.
int ScaledSide(int side, float ratio) {
  std::int64_t scaled =
      RoundHalfEven(static_cast<long double>(side) * static_cast<long double>(ratio));
  return static_cast<int>(std::clamp<std::int64_t>(scaled, INT_MIN, INT_MAX));
}

// A short side is made even, so that the picture centres without a
// one-pixel lean; a side that fills the box, or a single pixel, stays.
int EvenShortSide(int side, int box) {
  return (side < box && IsOdd(side) && side > 1) ? side - 1 : side;
}

}  // namespace

std::string ThumbnailCreator::GetThumbName(const std::string& file_name) {
  std::string thumb_name;
  if (OnThumbName != nullptr) {
    OnThumbName(file_name, thumb_name);
  } else {
    thumb_name = WithoutExtension(file_name) + Suffix + ExtensionOf(file_name);
  }
  if (!output_folder_.empty()) thumb_name = JoinPath(output_folder_, FileNamePart(thumb_name));
  return thumb_name;
}

void ThumbnailCreator::SetForceFormat(bool value) { Resizer.SetForceFormat(value); }

void ThumbnailCreator::SetOutputFolder(const std::string& folder) {
  if (!DirectoryExists(folder)) throw ImageError("Directory does not exist, " + folder);
  output_folder_ = folder;
}

void ThumbnailCreator::AddFiles(const std::string& mask) {
  const std::string folder = FolderPart(mask);
  const std::string name_mask = FileNamePart(mask);
  if (!DirectoryExists(folder.empty() ? "." : folder)) return;
  // A mask without wildcards names one file: the one of exactly that name
  // when there is one (this file system tells letter cases apart), so a
  // single picture does not cost a listing of its whole folder.
  if (name_mask.find_first_of("*?") == std::string::npos) {
    if (std::optional<DirEntry> entry = FindDirEntry(folder, name_mask)) {
      AddIfPicture(folder, *entry);
      return;
    }
  }
  for (const DirEntry& entry : ListDirectory(folder)) {
    if (MatchesMask(entry.name, name_mask)) AddIfPicture(folder, entry);
  }
}

// Takes plain files only (read-only ones too) whose extension is registered.
void ThumbnailCreator::AddIfPicture(const std::string& folder, const DirEntry& entry) {
  if ((entry.attributes & ~kAcceptedAttributes) != 0) return;
  // A name without an extension would be looked up whole (a file named
  // "jpg"), and its thumbnail name could then not be written.
  if (ExtensionOf(entry.name).empty() || FindCodec(entry.name) == nullptr) return;
  Files.push_back(folder + entry.name);
}

void ThumbnailCreator::Execute() {
  const int count = static_cast<int>(Files.size());
  Report(0, count);
  try {
    for (int i = 0; i < count; ++i) {
      MakeThumbnail(Files[i]);
      Report(i, count);
    }
  } catch (...) {
    Report(count - 1, count);
    throw;
  }
  Report(count - 1, count);
}

void ThumbnailCreator::MakeThumbnail(const std::string& file_name) {
  const std::string thumb_name = GetThumbName(file_name);
  const std::shared_ptr<const Codec> reader = CodecForFile(file_name);
  const std::shared_ptr<const Codec> writer = CodecForFile(thumb_name);
  // An empty suffix, an output folder that is the picture's own, or a name
  // callback can point the thumbnail at the picture itself: writing it would
  // destroy the original.
  std::optional<FileIdentity> picture_identity = IdentityOf(file_name);
  if (picture_identity && picture_identity == IdentityOf(thumb_name))
    throw ImageError("The thumbnail would replace its picture, " + file_name);

  Image source;
  try {
    reader->ReadFile(file_name, source);
  } catch (const std::exception& error) {
    if (OnSkip) OnSkip(file_name, error.what());
    return;
  } catch (...) {
    if (OnSkip) OnSkip(file_name, "unknown error");
    return;
  }

  if (source.Width() >= Width || source.Height() >= Height || Enlarge) Fit(source);
  Image thumbnail;
  Compose(source, thumbnail);
  writer->WriteFile(thumbnail, thumb_name);
}

// Scales the picture by the ratio of its longer side: landscape pictures by
// the width, portrait and square ones by the height. In a box that is not
// square the other side may then overflow the box; composing crops it.
void ThumbnailCreator::Fit(Image& source) {
  const int width = source.Width();
  const int height = source.Height();
  const float ratio = width > height
                          ? static_cast<float>(static_cast<long double>(Width) / width)
                          : static_cast<float>(static_cast<long double>(Height) / height);
  Resizer.SetSize(EvenShortSide(ScaledSide(width, ratio), Width),
                  EvenShortSide(ScaledSide(height, ratio), Height));
  Resizer.Apply(source);
}

void ThumbnailCreator::Compose(const Image& source, Image& dest) const {
  dest.NewImage(Width, Height, source.Format(), &source.GetPalette(),
                static_cast<std::uint16_t>(source.XDpi()),
                static_cast<std::uint16_t>(source.YDpi()));
  dest.Fill(BackgroundColor);
  // Integer division truncates toward zero, so an overflowing side loses one
  // row or column more at its far end.
  Canvas(dest).Draw((Width - source.Width()) / 2, (Height - source.Height()) / 2, source);
}

// Every report reaches the callback: no previous percent is kept.
void ThumbnailCreator::Report(int value, int count) const {
  ReportProgress(this, value, 0, count - 1, kNoPercent, OnProgress);
}

}  // namespace corvelle
