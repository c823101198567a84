#include "app/album.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <utility>

#include "app/album_tags.h"
#include "app/folder_walk.h"
#include "app/html_text.h"
#include "app/integer_text.h"
#include "app/run_wording.h"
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
  try {
    ReplaceFileContents(path, text, {.keep_read_only = true, .flush = false});
  } catch (const FileError& error) {
    throw FileError(error.what(), error.code(), path);
  }
}

namespace {

AlbumRunOptions TellingSkipped(SkippedPictureEvent on_skipped) {
  AlbumRunOptions options;
  options.on_skipped = std::move(on_skipped);
  return options;
}

}  // namespace

AlbumGenerator::AlbumGenerator(SkippedPictureEvent on_skipped)
    : AlbumGenerator(TellingSkipped(std::move(on_skipped))) {}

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
  rules_ = InPlaceRules(settings_.root_folder);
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
  StartRecord();
  const int jobs = options_.jobs > 0 ? options_.jobs : AvailableCores();
  try {
    // Without thumbnails there is nothing to share out.
    if (jobs <= 1 || settings_.skip_thumbs) {
      RunOnThisThread();
    } else {
      RunOnWorkers(jobs);
    }
  } catch (...) {
    // What this run wrote before the error is recorded too; a record that
    // cannot be written then gives way to the error that ended the run.
    try {
      FinishRecord(false);
    } catch (const Error&) {
    }
    throw;
  }
  FinishRecord(true);
  return summary_;
}

void AlbumGenerator::RunOnThisThread() {
  WalkAlbumFolders(settings_.root_folder, rules_,
                   [this](const std::string& folder, const std::shared_ptr<const FolderInfo>& info) {
                     ReportProgress(folder);
                     TidyFolder(folder, *info);
                     if (!settings_.skip_thumbs) MakeThumbnails(folder, *info);
                     WriteFolderPages(folder, *info);
                     return true;
                   });
}

void AlbumGenerator::TidyFolder(const std::string& folder, const FolderInfo& info) {
  for (const FolderInfo::LeftOut& entry : info.left_out) {
    if (entry.picture) {
      TellSkipped(entry.path, entry.reason);
    } else if (options_.on_warning) {
      options_.on_warning("left out " + entry.path + ": " + entry.reason);
    }
  }
  // A leftover this young may be another run's file being written.
  constexpr std::int64_t kLeftoverAge = 60'000'000'000;
  const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
  for (const std::string& name : info.leftovers) {
    const std::string path = JoinPath(folder, name);
    const std::optional<FileStamp> stamp = StampOf(path, false);
    if (stamp && now - stamp->modified_ns > kLeftoverAge) DeleteFileIfPossible(path);
  }
}

std::string AlbumGenerator::RelativePath(const std::string& folder, const std::string& name) const {
  std::string relative;
  const std::string prefix = AddPathDelimiter(settings_.root_folder);
  if (folder != settings_.root_folder && folder.compare(0, prefix.size(), prefix) == 0)
    relative = folder.substr(prefix.size());
  if (name.empty()) return relative;
  return relative.empty() ? name : relative + "/" + name;
}

void AlbumGenerator::StartRecord() {
  previous_record_.reset();
  record_.reset();
  if (!settings_.incremental && !settings_.prune) return;
  previous_record_ = std::make_unique<Manifest>(
      Manifest::Load(JoinPath(settings_.root_folder, std::string(Manifest::kFileName))));
  record_ = std::make_unique<Manifest>();
}

void AlbumGenerator::FinishRecord(bool complete) {
  if (!record_) return;
  // The last run's files that this run did not write are pruned when the
  // whole tree was walked (their pictures and folders are gone); otherwise
  // they stay on record while they exist, for a later run to prune.
  for (const auto& [path, file] : previous_record_->files()) {
    if (record_->Find(path)) continue;
    if (complete && settings_.prune) {
      PruneFile(path, file);
    } else if (StampOf(JoinPath(settings_.root_folder, path), false)) {
      record_->Put(path, file);
    }
  }
  record_->Save(JoinPath(settings_.root_folder, std::string(Manifest::kFileName)));
}

void AlbumGenerator::PruneFile(const std::string& relative_path, const MadeFile& file) {
  const std::string path = JoinPath(settings_.root_folder, relative_path);
  // Only a file whose folder lies in the tree: a folder since replaced by a
  // link to another place is not reached through.
  const std::optional<std::string> folder = RealPath(FolderPart(path));
  if (!folder || !IsWithinFolder(*folder, rules_.inside)) return;
  const std::optional<FileStamp> stamp = StampOf(path, false);
  if (!stamp) return;
  if (*stamp != file.stamp && FileContentHash(path) != file.hash) {
    if (options_.on_warning)
      options_.on_warning("kept " + path + ": it was changed after it was written");
    return;
  }
  if (DeleteFileIfPossible(path)) ++summary_.removed;
}

void AlbumGenerator::MakeThumbnails(const std::string& folder, const FolderInfo& info) {
  const SkippedPictureEvent tell = [this](const std::string& picture, const std::string& reason) {
    TellSkipped(picture, reason);
  };
  const PictureWarningEvent tell_damaged = [this](const std::string& picture,
                                                  const std::string& warning) {
    TellDamaged(picture, warning);
  };
  const CreatorShelf::Loan creator = creators_->Borrow();
  const ThumbnailRecords records{previous_record_.get(), record_.get(), RelativePath(folder)};
  for (std::size_t i = 0; i < info.pictures.size(); ++i) {
    if (RemakeThumbnail(*creator, folder, info.pictures[i], info.thumbs[i], settings_, tell,
                        records, tell_damaged))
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
  WritePage(folder, kIndexPageName, page_producer_.ExpandTemplate());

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
    WritePage(folder, page, page_producer_.ExpandTemplate());
    auto [entry, first] = written.try_emplace(page, pictures[i]);
    if (!first) {
      if (options_.on_page_written_twice)
        options_.on_page_written_twice(JoinPath(folder, page), pictures[i], entry->second);
      entry->second = pictures[i];
    }
    if (settings_.skip_thumbs) {
      KeepThumbnailRecord(folder, info.thumbs[i]);
      ++pictures_done_;
      ReportProgress(folder);
    }
  }
  ++summary_.folders;
}

void AlbumGenerator::KeepThumbnailRecord(const std::string& folder, const std::string& thumb) {
  if (!record_) return;
  const std::string relative = RelativePath(folder, thumb);
  if (const MadeFile* made = previous_record_->Find(relative)) record_->Put(relative, *made);
}

void AlbumGenerator::WritePage(const std::string& folder, const std::string& name,
                               const std::string& text) {
  const std::string path = JoinPath(folder, name);
  const std::string relative = record_ ? RelativePath(folder, name) : std::string();
  const std::uint64_t hash = record_ ? ContentHash(text) : 0;
  if (settings_.incremental && record_) {
    const MadeFile* made = previous_record_->Find(relative);
    if (made && made->kind == MadeFileKind::kPage && made->hash == hash &&
        StampOf(path, false) == made->stamp) {
      record_->Put(relative, *made);
      return;
    }
  }
  WriteStringToFile(path, text);
  ++summary_.pages;
  if (!record_) return;
  if (const std::optional<FileStamp> stamp = StampOf(path, false))
    record_->Put(relative, MadeFile{MadeFileKind::kPage, *stamp, hash, {}, {}, {}});
}

void AlbumGenerator::TellSkipped(const std::string& picture, const std::string& reason) {
  ++summary_.skipped;
  if (options_.on_skipped) options_.on_skipped(picture, reason);
}

void AlbumGenerator::TellDamaged(const std::string& picture, const std::string& warning) {
  if (options_.on_warning) options_.on_warning(DamagedPictureWarning(picture, warning));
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
