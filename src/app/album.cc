#include "app/album.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "app/folder_walk.h"
#include "app/album_tags.h"
#include "app/html_text.h"
#include "app/integer_text.h"
#include "app/thumbnail_pool.h"
#include "app/thumbnail_step.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "platform/system.h"

namespace corvelle {

namespace {

// A folder that the scan has listed and whose pages are still to be written,
// or the error that ended the scan there.
struct ScannedFolder {
  std::string path;
  std::shared_ptr<const FolderInfo> info;
  std::exception_ptr error;
};

// The folders between the scan and the page writer, in walk order. The scan
// runs at most kFoldersAhead folders ahead, so that a tree of folders
// without pictures is not listed whole before its first page is written.
class ScannedFolders {
 public:
  static constexpr std::size_t kFoldersAhead = 64;

  // Waits for room; false once the reader has quit.
  bool Push(ScannedFolder folder) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return quit_ || folders_.size() < kFoldersAhead; });
    if (quit_) return false;
    folders_.push_back(std::move(folder));
    changed_.notify_all();
    return true;
  }
  // The scan has ended: after the folders pushed, Pop gives nothing.
  void Finish() {
    std::lock_guard lock(mutex_);
    finished_ = true;
    changed_.notify_all();
  }
  // The next folder, waiting for the scan; nothing once the scan has ended.
  std::optional<ScannedFolder> Pop() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return finished_ || !folders_.empty(); });
    if (folders_.empty()) return std::nullopt;
    ScannedFolder folder = std::move(folders_.front());
    folders_.pop_front();
    changed_.notify_all();
    return folder;
  }
  // The reader takes no more: a waiting Push returns false.
  void Quit() {
    std::lock_guard lock(mutex_);
    quit_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<ScannedFolder> folders_;
  bool finished_ = false;
  bool quit_ = false;
};

}  // namespace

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
    : AlbumGenerator(AlbumRunOptions{0, std::move(on_skipped), {}}) {}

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
  for (std::size_t i = 0; i < info.pictures.size(); ++i) {
    if (RemakeThumbnail(folder, info.pictures[i], info.thumbs[i], settings_, tell))
      ++summary_.thumbnails;
    ++pictures_done_;
    ReportProgress(folder);
  }
}

void AlbumGenerator::RunOnWorkers(int jobs) {
  ThumbnailPool pool(jobs);
  ScannedFolders scanned;
  const AlbumSettings& settings = settings_;
  // The scan walks the tree ahead of the pages and hands each picture to
  // the pool; the error that ends it is passed on in its place in the walk.
  auto scan = [&pool, &scanned, &settings] {
    try {
      WalkAlbumFolders(settings.root_folder, [&](const std::string& folder,
                                                 const std::shared_ptr<const FolderInfo>& info) {
        if (!scanned.Push({folder, info, nullptr})) return false;
        for (std::size_t i = 0; i < info->pictures.size(); ++i) {
          const std::string& picture = info->pictures[i];
          const std::string& thumb = info->thumbs[i];
          auto task = [folder, picture, thumb, &settings](const ThumbnailPool::SkipEvent& on_skip) {
            return RemakeThumbnail(folder, picture, thumb, settings, on_skip);
          };
          if (!pool.Submit(task, ThumbnailFileKey(JoinPath(folder, thumb)))) return false;
        }
        return true;
      });
    } catch (...) {
      scanned.Push({{}, nullptr, std::current_exception()});
    }
    scanned.Finish();
  };
  std::thread scanner;
  try {
    scanner = std::thread(scan);
  } catch (const std::system_error&) {
    pool.Stop();
    RunOnThisThread();
    return;
  }
  // However the pages end, the scan and the workers stop before the pool
  // and the queue go.
  struct StopScan {
    ThumbnailPool& pool;
    ScannedFolders& scanned;
    std::thread& scanner;
    ~StopScan() {
      pool.Stop();
      scanned.Quit();
      scanner.join();
    }
  } stop_scan{pool, scanned, scanner};

  while (std::optional<ScannedFolder> folder = scanned.Pop()) {
    if (folder->error) std::rethrow_exception(folder->error);
    const FolderInfo& info = *folder->info;
    ReportProgress(folder->path);
    for (std::size_t i = 0; i < info.pictures.size(); ++i) {
      ThumbnailOutcome outcome = pool.Collect([&](std::size_t finished) {
        pictures_done_ = static_cast<int>(finished);
        ReportProgress(folder->path);
      });
      for (const SkippedPicture& skipped : outcome.skipped)
        TellSkipped(skipped.picture, skipped.reason);
      if (outcome.error) std::rethrow_exception(outcome.error);
      if (outcome.cancelled) throw Error("The run was stopped before the thumbnails were made");
      if (outcome.made) ++summary_.thumbnails;
    }
    WriteFolderPages(folder->path, info);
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
  WriteStringToFile(JoinPath(folder, kIndexPageName), page_producer_.ExpandTemplate());
  ++summary_.pages;

  page_producer_.set_template_file(settings_.picture_template);
  writing_index_ = false;
  const std::vector<std::string>& pictures = info.pictures;
  const std::size_t n = pictures.size();
  for (std::size_t i = 0; i < n; ++i) {
    current_picture_ = pictures[i];
    previous_page_ = i == 0 ? kNoPageLink : PageName(pictures[i - 1]);
    next_page_ = i + 1 >= n ? kNoPageLink : PageName(pictures[i + 1]);
    WriteStringToFile(JoinPath(folder, PageName(pictures[i])), page_producer_.ExpandTemplate());
    ++summary_.pages;
    if (settings_.skip_thumbs) {
      ++pictures_done_;
      ReportProgress(folder);
    }
  }
  ++summary_.folders;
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
