#include "app/album.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "app/folder_walk.h"
#include "app/album_tags.h"
#include "app/html_text.h"
#include "app/integer_text.h"
#include "app/thumbnail_step.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "platform/system.h"

namespace corvelle {

AlbumRunSummary RunAlbum(const AlbumSettings& settings, const AlbumRunOptions& options) {
  AlbumGenerator generator(options);
  return generator.Run(settings);
}

void RunAlbum(const AlbumSettings& settings, const SkippedPictureEvent& on_skipped) {
  AlbumRunOptions options;
  options.on_skipped = on_skipped;
  RunAlbum(settings, options);
}

void WriteStringToFile(const std::string& path, std::string_view text) {
  // Pages are made anew by every run, so they are not flushed one by one.
  ReplaceFileContents(path, text, {.keep_read_only = true, .flush = false});
}

AlbumGenerator::AlbumGenerator(SkippedPictureEvent on_skipped)
    : AlbumGenerator(AlbumRunOptions{0, std::move(on_skipped), {}, {}}) {}

AlbumGenerator::AlbumGenerator(AlbumRunOptions options) : options_(std::move(options)) {
  page_producer_.set_tag_handler(
      [this](PageProducer&, const std::string& tag, const std::vector<std::string>& params,
             std::string& replacement) { AnswerTag(tag, params, replacement); });
}

AlbumRunSummary AlbumGenerator::Run(const AlbumSettings& settings) {
  if (!ValidateInput(settings.width, settings.height, settings.columns))
    throw Error(kInvalidNumbersMessage);
  if (!DirectoryExists(settings.root_folder))
    throw Error("Directory does not exist, " + settings.root_folder);
  settings_ = settings;
  creators_ = std::make_unique<CreatorShelf>(
      [this](ThumbnailCreator& creator) { SetUpAlbumCreator(creator, settings_); });
  // The creators' working images are let go when the run ends, however it
  // ends.
  struct ReleaseCreators {
    std::unique_ptr<CreatorShelf>& creators;
    ~ReleaseCreators() { creators.reset(); }
  } release{creators_};
  summary_ = {};
  pictures_done_ = 0;
  const int jobs = options_.jobs > 0 ? options_.jobs : AvailableCores();
  // Without thumbnails there is nothing to share out.
  if (jobs <= 1 || settings_.skip_thumbs) {
    RunOnThisThread();
  } else {
    RunOnWorkers(jobs);
  }
  return summary_;
}

void AlbumGenerator::RunOnThisThread() {
  WalkAlbumFolders(settings_.root_folder,
                   [this](const std::string& folder, const std::shared_ptr<const FolderInfo>& info) {
                     ReportProgress(folder);
                     if (!settings_.skip_thumbs) MakeThumbnails(folder, *info);
                     WriteFolderPages(folder, *info);
                     return true;
                   });
}

void AlbumGenerator::MakeThumbnails(const std::string& folder, const FolderInfo& info) {
  const SkippedPictureEvent tell = [this](const std::string& picture, const std::string& reason) {
    TellSkipped(picture, reason);
  };
  const CreatorShelf::Loan creator = creators_->Borrow();
  for (std::size_t i = 0; i < info.pictures.size(); ++i) {
    if (RemakeThumbnail(*creator, folder, info.pictures[i], info.thumbs[i], settings_, tell))
      ++summary_.thumbnails;
    ++pictures_done_;
    ReportProgress(folder);
  }
}

void AlbumGenerator::WriteFolderPages(const std::string& folder, const FolderInfo& info) {
  // Once the pages are written, or an error ends them, the folder's scan
  // result is no longer current.
  struct CurrentScope {
    const FolderInfo*& current;
    ~CurrentScope() { current = nullptr; }
  } scope{current_folder_};
  current_folder_ = &info;

  page_producer_.set_template_file(settings_.index_template);
  writing_index_ = true;
  WritePage(JoinPath(folder, kIndexPageName), page_producer_.ExpandTemplate());

  page_producer_.set_template_file(settings_.picture_template);
  writing_index_ = false;
  const std::vector<std::string>& pictures = info.pictures;
  const std::size_t n = pictures.size();
  // Each page name written in this folder, with the picture it was written
  // for ("" for the index page).
  std::map<std::string, std::string> written = {{kIndexPageName, ""}};
  for (std::size_t i = 0; i < n; ++i) {
    current_picture_ = pictures[i];
    previous_page_ = i == 0 ? kNoPageLink : PageName(pictures[i - 1]);
    next_page_ = i + 1 >= n ? kNoPageLink : PageName(pictures[i + 1]);
    const std::string page = PageName(pictures[i]);
    WritePage(JoinPath(folder, page), page_producer_.ExpandTemplate());
    auto [entry, first] = written.try_emplace(page, pictures[i]);
    if (!first) {
      if (options_.on_page_written_twice)
        options_.on_page_written_twice(JoinPath(folder, page), pictures[i], entry->second);
      entry->second = pictures[i];
    }
    if (settings_.skip_thumbs) {
      ++pictures_done_;
      ReportProgress(folder);
    }
  }
  ++summary_.folders;
}

void AlbumGenerator::WritePage(const std::string& path, const std::string& text) {
  if (settings_.incremental && FileHoldsExactly(path, text)) return;
  WriteStringToFile(path, text);
  ++summary_.pages;
}

void AlbumGenerator::TellSkipped(const std::string& picture, const std::string& reason) {
  ++summary_.skipped;
  if (options_.on_skipped) options_.on_skipped(picture, reason);
}

void AlbumGenerator::ReportProgress(const std::string& folder) {
  if (options_.on_progress) options_.on_progress(AlbumProgress{pictures_done_, folder});
}

void AlbumGenerator::AnswerTag(const std::string& tag, const std::vector<std::string>& params,
                               std::string& replacement) const {
  const AlbumPage page{current_folder_, writing_index_, current_picture_, previous_page_,
                       next_page_};
  AnswerAlbumTag(settings_, page, tag, params, replacement);
}

}  // namespace corvelle
