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
#include "image/orientation.h"
#include "image/registry.h"
#include "image/rounding.h"
#include "image/save_replacing.h"
#include "platform/directory.h"
#include "platform/paths.h"

namespace corvelle {

namespace {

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

std::vector<std::string> FindPictures(const std::string& mask) {
  const std::string folder = FolderPart(mask);
  const std::string name_mask = FileNamePart(mask);
  std::vector<std::string> pictures;
  if (!DirectoryExists(folder.empty() ? "." : folder)) return pictures;
  // A mask without wildcards names one file: the one of exactly that name
  // when there is one (this file system tells letter cases apart), so a
  // single picture does not cost a listing of its whole folder.
  if (name_mask.find_first_of("*?") == std::string::npos) {
    if (std::optional<DirEntry> entry = FindDirEntry(folder, name_mask)) {
      if (IsPictureFile(*entry)) pictures.push_back(JoinPath(folder, entry->name));
      return pictures;
    }
  }
  for (const DirEntry& entry : ListDirectory(folder)) {
    if (MatchesMask(entry.name, name_mask) && IsPictureFile(entry))
      pictures.push_back(JoinPath(folder, entry.name));
  }
  return pictures;
}

std::string ThumbnailCreator::ThumbnailPath(const std::string& picture) {
  std::string thumb_name;
  if (on_thumb_name_ != nullptr) {
    on_thumb_name_(picture, thumb_name);
  } else {
    thumb_name = ThumbnailName(picture, suffix_);
  }
  if (!output_folder_.empty()) thumb_name = JoinPath(output_folder_, FileNamePart(thumb_name));
  return thumb_name;
}

void ThumbnailCreator::set_force_format(bool value) { resizer_.set_force_format(value); }

void ThumbnailCreator::SetOutputFolder(const std::string& folder) {
  if (!DirectoryExists(folder)) throw ImageError("Directory does not exist, " + folder);
  output_folder_ = folder;
}

void ThumbnailCreator::AddFiles(const std::string& mask) {
  std::vector<std::string> pictures = FindPictures(mask);
  files_.insert(files_.end(), pictures.begin(), pictures.end());
}

void ThumbnailCreator::Execute() {
  const int count = static_cast<int>(files_.size());
  Report(0, count);
  try {
    for (int i = 0; i < count; ++i) {
      const std::string& picture = files_[static_cast<std::size_t>(i)];
      MakeThumbnail(picture, ThumbnailPath(picture));
      Report(i, count);
    }
  } catch (...) {
    Report(count - 1, count);
    throw;
  }
  Report(count - 1, count);
}

bool ThumbnailCreator::MakeThumbnail(const std::string& picture, const std::string& thumbnail) {
  const std::shared_ptr<const Codec> reader = CodecForFile(picture);
  const std::shared_ptr<const Codec> writer = CodecForFile(thumbnail);
  // An empty suffix, an output folder that is the picture's own, or a name
  // handler can point the thumbnail at the picture itself: writing it would
  // destroy the original.
  std::optional<FileIdentity> picture_identity = IdentityOf(picture);
  if (picture_identity && picture_identity == IdentityOf(thumbnail))
    throw ImageError("The thumbnail would replace its picture, " + picture);

  ReadOptions options;
  options.max_pixels = max_pixels_;
  if (!exact_ && !resizer_.filtered()) {
    options.target_size = [this](const ReadResult& facts) { return ReducedReadSize(facts); };
  }
  ReadResult facts;
  try {
    facts = reader->ReadPictureFile(picture, picture_, options);
  } catch (const std::exception& error) {
    if (on_skip_) on_skip_(picture, error.what());
    return false;
  } catch (...) {
    if (on_skip_) on_skip_(picture, "unknown error");
    return false;
  }

  // Scaled in its stored orientation and turned afterwards: turning the
  // small picture costs less, and the averaging gives the same pixels
  // either way.
  const Image* shown = &picture_;
  if (std::optional<PictureSize> size = ScaledSize(facts)) {
    resizer_.SetSize(size->width, size->height);
    if (facts.eighths < 8) {
      resizer_.ApplyOnDestReduced(picture_, scaled_, facts.size.width, facts.size.height,
                                  facts.eighths);
    } else {
      resizer_.ApplyOnDest(picture_, scaled_);
    }
    shown = &scaled_;
  }
  if (facts.orientation != Orientation::kUpright) {
    OrientImage(*shown, upright_, facts.orientation);
    shown = &upright_;
  }
  Compose(*shown, thumbnail_);
  // The thumbnail is put in place whole, as a new file: a failure leaves
  // the old one, and a link at its name is replaced, never written through.
  // Thumbnails are made anew by every run, so they are not flushed one by
  // one.
  SaveReplacing(thumbnail_, *writer, thumbnail, {.keep_read_only = true, .flush = false});
  return true;
}

bool ThumbnailCreator::ThumbnailIsCurrent(const std::string& picture,
                                          const std::string& thumbnail) const {
  const std::optional<std::int64_t> picture_time = RegularFileModified(picture, true);
  const std::optional<std::int64_t> thumbnail_time = RegularFileModified(thumbnail, false);
  if (!picture_time || !thumbnail_time || *thumbnail_time <= *picture_time) return false;
  const std::shared_ptr<const Codec> reader = FindCodec(picture);
  const std::shared_ptr<const Codec> writer = FindCodec(thumbnail);
  if (!reader || !writer) return false;
  const std::optional<ImageHeader> source = reader->ReadFileHeader(picture);
  const std::optional<ImageHeader> thumb = writer->ReadFileHeader(thumbnail);
  if (!source || !thumb || !thumb->complete) return false;
  // As MakeThumbnail does: fitted pictures may take the resizer's format.
  // The header does not tell how the picture is turned; where that decides
  // whether it is fitted, the thumbnail is not taken as current.
  ReadResult stored{{source->width, source->height}, source->format, Orientation::kUpright};
  ReadResult turned{{source->height, source->width}, source->format, Orientation::kUpright};
  const bool fitted = ScaledSize(stored).has_value();
  if (resizer_.force_format() && fitted != ScaledSize(turned).has_value()) return false;
  const ImageFormat format =
      fitted && resizer_.force_format() ? resizer_.target_format() : source->format;
  return thumb->width == width_ && thumb->height == height_ && thumb->format == format;
}

// The picture is fitted as it is shown, upright. It is scaled by the ratio
// of its longer side: landscape pictures by the width, portrait and square
// ones by the height. In a box that is not square the other side may then
// overflow the box; composing crops it.
std::optional<PictureSize> ThumbnailCreator::ScaledSize(const ReadResult& facts) const {
  const bool swaps = SwapsSides(facts.orientation);
  const int width = swaps ? facts.size.height : facts.size.width;
  const int height = swaps ? facts.size.width : facts.size.height;
  if (width < width_ && height < height_ && !enlarge_) return std::nullopt;
  const float ratio = width > height
                          ? static_cast<float>(static_cast<long double>(width_) / width)
                          : static_cast<float>(static_cast<long double>(height_) / height);
  const int fitted_width = EvenShortSide(ScaledSide(width, ratio), width_);
  const int fitted_height = EvenShortSide(ScaledSide(height, ratio), height_);
  return swaps ? PictureSize{fitted_height, fitted_width}
               : PictureSize{fitted_width, fitted_height};
}

PictureSize ThumbnailCreator::ReducedReadSize(const ReadResult& facts) const {
  if (ChooseStretchMode(facts.size.width, facts.size.height, facts.format) !=
      StretchMode::kHalftone) {
    return {};
  }
  return ScaledSize(facts).value_or(PictureSize{});
}

void ThumbnailCreator::Compose(const Image& source, Image& dest) const {
  dest.NewImage(width_, height_, source.format(), &source.palette(),
                static_cast<std::uint16_t>(source.XDpi()),
                static_cast<std::uint16_t>(source.YDpi()));
  dest.Fill(background_colour_);
  // Integer division truncates toward zero, so an overflowing side loses one
  // row or column more at its far end.
  Canvas(dest).Draw((width_ - source.width()) / 2, (height_ - source.height()) / 2, source);
}

// Every report reaches the callback: no previous percent is kept.
void ThumbnailCreator::Report(int value, int count) const {
  ReportProgress(this, value, 0, count - 1, kNoPercent, on_progress_);
}

}  // namespace corvelle
