#include "app/album.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "app/album_tags.h"
#include "app/integer_text.h"
#include "app/thumbnail_step.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "thumbs/thumbnail_names.h"

namespace corvelle {

namespace {

bool IsSubfolder(const DirEntry& entry) {
  return (entry.attributes & kAttrDirectory) != 0 && entry.name != "." && entry.name != "..";
}

}  // namespace

void RunAlbum(const AlbumSettings& settings, const SkippedPictureEvent& on_skipped) {
  AlbumGenerator generator(on_skipped);
  generator.Run(settings);
}

void WriteStringToFile(const std::string& path, std::string_view text) {
  // Pages are made anew by every run, so they are not flushed one by one.
  ReplaceFileContents(path, text, {.keep_read_only = true, .flush = false});
}

AlbumGenerator::AlbumGenerator(SkippedPictureEvent on_skipped)
    : on_skipped_(std::move(on_skipped)) {
  page_producer_.set_tag_handler(
      [this](PageProducer&, const std::string& tag, const std::vector<std::string>& params,
             std::string& replacement) { AnswerTag(tag, params, replacement); });
}

void AlbumGenerator::Run(const AlbumSettings& settings) {
  if (!ValidateInput(settings.width, settings.height, settings.columns))
    throw Error(kInvalidNumbersMessage);
  if (!DirectoryExists(settings.root_folder))
    throw Error("Directory does not exist, " + settings.root_folder);
  settings_ = settings;
  visited_.clear();
  if (std::optional<FileIdentity> identity = IdentityOf(settings.root_folder))
    visited_.insert(*identity);
  ProcessFolder(settings.root_folder);
}

void AlbumGenerator::ProcessFolder(const std::string& folder) {
  std::unique_ptr<FolderInfo> info = ScanFolder(folder);

  // Leaves the folder, normally or by an error: its scan result is no
  // longer current.
  struct FolderScope {
    AlbumGenerator& generator;
    const FolderInfo* info;
    ~FolderScope() {
      if (generator.current_folder_ == info) generator.current_folder_ = nullptr;
    }
  };
  FolderScope scope{*this, info.get()};
  current_folder_ = info.get();

  page_producer_.set_template_file(settings_.index_template);
  writing_index_ = true;
  WriteStringToFile(JoinPath(folder, kIndexPageName), page_producer_.ExpandTemplate());

  page_producer_.set_template_file(settings_.picture_template);
  writing_index_ = false;
  const std::vector<std::string>& pictures = info->pictures;
  const std::size_t n = pictures.size();
  for (std::size_t i = 0; i < n; ++i) {
    current_picture_ = pictures[i];
    previous_page_ = i == 0 ? kNoPageLink : PageName(pictures[i - 1]);
    next_page_ = i + 1 >= n ? kNoPageLink : PageName(pictures[i + 1]);
    WriteStringToFile(JoinPath(folder, PageName(pictures[i])), page_producer_.ExpandTemplate());
  }

  for (const std::string& name : info->folders) {
    std::string subfolder = JoinPath(folder, name);
    // A folder entered before in this run, reached again through a link, is
    // listed but not entered: its pages are written already, and a link
    // back up the path would never end. A folder whose identity cannot be
    // read is entered, and its listing reports the fault.
    std::optional<FileIdentity> sub_identity = IdentityOf(subfolder);
    if (sub_identity && !visited_.insert(*sub_identity).second) continue;
    ProcessFolder(subfolder);
  }
}

std::unique_ptr<FolderInfo> AlbumGenerator::ScanFolder(const std::string& folder) {
  auto info = std::make_unique<FolderInfo>();
  info->path = folder;
  for (const DirEntry& entry : ListDirectory(folder)) {
    if (IsSubfolder(entry)) {
      info->folders.push_back(entry.name);
    } else if (IsPictureName(entry.name) && !IsAlbumThumbnail(entry.name)) {
      std::string thumb = ThumbnailName(entry.name);
      if (!settings_.skip_thumbs)
        RemakeThumbnail(folder, entry.name, thumb, settings_, on_skipped_);
      info->pictures.push_back(entry.name);
      info->thumbs.push_back(std::move(thumb));
    }
  }
  return info;
}

void AlbumGenerator::AnswerTag(const std::string& tag, const std::vector<std::string>& params,
                               std::string& replacement) const {
  const AlbumPage page{current_folder_, writing_index_, current_picture_, previous_page_,
                       next_page_};
  AnswerAlbumTag(settings_, page, tag, params, replacement);
}

}  // namespace corvelle
