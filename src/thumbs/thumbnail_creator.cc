#include "thumbs/thumbnail_creator.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

#include "image/errors.h"
#include "image/image.h"
#include "image/registry.h"
#include "image/save_replacing.h"
#include "platform/directory.h"
#include "platform/paths.h"
#include "thumbs/fitting.h"
#include "thumbs/making_steps.h"

namespace corvelle {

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
    thumb_name = ThumbnailName(picture, suffix_, DeclaresTransparency(picture));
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

  // The filtered kernels always read the whole picture.
  std::function<PictureSize(const ReadResult&)> reduced_size;
  if (!resizer_.filtered())
    reduced_size = [this](const ReadResult& facts) { return ReducedReadSize(facts); };
  const std::optional<ReadResult> facts = ReadOrSkip(*reader, picture, picture_, reduced_size);
  if (!facts) return false;

  const std::optional<PictureSize> size = FittedSize(*facts);
  const Image& shown = ScaleUpright(resizer_, picture_, *facts, size, scaled_, upright_);
  // A thumbnail in another format than its picture's (a GIF's as JPEG)
  // takes the colours that its writer holds.
  ComposeInBox(shown, {width_, height_}, CentredOffset(width_, shown.width()),
               CentredOffset(height_, shown.height()), background_colour(),
               WritableFormat(shown.format(), *writer), thumbnail_);
  // The thumbnail is put in place whole, as a new file: a failure leaves
  // the old one, and a link at its name is replaced, never written through.
  // Thumbnails are made anew by every run, so they are not flushed one by
  // one.
  written_hash_ =
      SaveReplacing(thumbnail_, *writer, thumbnail, {.keep_read_only = true, .flush = false});
  return true;
}

bool ThumbnailCreator::ThumbnailIsCurrent(const std::string& picture,
                                          const std::string& thumbnail) const {
  const std::optional<FileStamp> picture_stamp = StampOf(picture, true);
  const std::optional<std::int64_t> thumbnail_time = RegularFileModified(thumbnail, false);
  if (!picture_stamp || !thumbnail_time ||
      *thumbnail_time <= std::max(picture_stamp->modified_ns, picture_stamp->changed_ns))
    return false;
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
  const bool fitted = FittedSize(stored).has_value();
  if (resizer_.force_format() && fitted != FittedSize(turned).has_value()) return false;
  const ImageFormat format = WritableFormat(
      fitted && resizer_.force_format() ? resizer_.target_format() : source->format, *writer);
  return thumb->width == width_ && thumb->height == height_ && thumb->format == format;
}

std::string ThumbnailCreator::ShapeKey() const {
  // Bumped whenever the same options come to give other pixels.
  constexpr int kWayOfMaking = 1;
  std::string key = "v" + std::to_string(kWayOfMaking);
  key += ";box=" + std::to_string(width_) + "x" + std::to_string(height_);
  key += ";enlarge=" + std::to_string(enlarge());
  key += ";background=" + std::to_string(background_colour());
  key += ";exact=" + std::to_string(exact());
  key += ";max=" + std::to_string(max_pixels());
  key += ";filtered=" + std::to_string(resizer_.filtered());
  key += ";filter=" + std::to_string(static_cast<int>(resizer_.filter()));
  key += ";force=" + std::to_string(resizer_.force_format());
  key += ";format=" + std::to_string(static_cast<int>(resizer_.target_format()));
  return key;
}

std::optional<PictureSize> ThumbnailCreator::FittedSize(const ReadResult& facts) const {
  return BoxFitSize(UprightSize(facts.size, facts.orientation), {width_, height_}, enlarge());
}

PictureSize ThumbnailCreator::ReducedReadSize(const ReadResult& facts) const {
  if (ChooseStretchMode(facts.size.width, facts.size.height, facts.format) !=
      StretchMode::kHalftone) {
    return {};
  }
  const std::optional<PictureSize> size = FittedSize(facts);
  return size ? StoredSize(*size, facts.orientation) : PictureSize{};
}

// Every report reaches the callback: no previous percent is kept.
void ThumbnailCreator::Report(int value, int count) const {
  ReportProgress(this, value, 0, count - 1, kNoPercent, on_progress_);
}

}  // namespace corvelle
