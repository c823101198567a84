// The album run with its thumbnails made on worker threads: a scan walks
// the tree ahead of the pages and hands every picture to a ThumbnailPool,
// while the calling thread writes each folder's pages once the outcomes of
// its thumbnails, read in listing order, are in.
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "app/album.h"
#include "app/folder_walk.h"
#include "app/picture_step.h"
#include "app/thumbnail_pool.h"
#include "app/thumbnail_step.h"
#include "platform/paths.h"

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

void AlbumGenerator::RunOnWorkers(int jobs) {
  ThumbnailPool pool(jobs);
  ScannedFolders scanned;
  const AlbumSettings& settings = settings_;
  const WalkRules& rules = rules_;
  CreatorShelf& creators = *creators_;
  MakerShelf& makers = *makers_;
  const Manifest* previous_record = previous_record_.get();
  Manifest* record = record_.get();
  // The scan walks the tree ahead of the pages and hands each picture to
  // the pool; the error that ends it is passed on in its place in the walk.
  // In an incremental run it looks at the record itself first: a picture
  // whose files are all current needs no worker (a look at the files'
  // stamps costs less than the hand-over).
  auto scan = [&] {
    ThumbnailCreator creator_of_scan;
    SetUpAlbumCreator(creator_of_scan, settings);
    PictureMaker maker_of_scan;
    SetUpAlbumMaker(maker_of_scan, settings);
    try {
      WalkAlbumFolders(settings.root_folder, rules, [&](const std::string& folder,
                                                        const std::shared_ptr<const FolderInfo>& info) {
        // A site's folder is made before the pages or the workers write into
        // it: once pushed, a folder without pictures has its pages written at once.
        MakeTargetFolder(*info);
        if (!scanned.Push({folder, info, nullptr})) return false;
        const ThumbnailRecords records{previous_record, record, RelativePath(folder)};
        const std::string key_prefix = FolderFileKeyPrefix(info->target);
        for (std::size_t i = 0; i < info->pictures.size(); ++i) {
          const bool maker_made = MakesPictureFiles(settings, *info, i);
          const std::string key =
              key_prefix + (maker_made ? PictureFilesKeyName(*info, i) : info->thumbs[i]);
          if (settings.incremental && record && !pool.Holds(key) &&
              (maker_made ? KeepCurrentPictureFiles(maker_of_scan, *info, i, settings, records)
                          : KeepCurrentThumbnail(creator_of_scan, info->path, info->pictures[i],
                                                 info->thumbs[i], settings, records))) {
            if (!pool.SubmitOutcome({})) return false;
            continue;
          }
          auto task = [info, i, records, &settings, &creators, &makers,
                       maker_made](const ThumbnailPool::TaskEvents& events) {
            if (maker_made) {
              const MakerShelf::Loan maker = makers.Borrow();
              return MakePictureFiles(*maker, *info, i, settings, events.on_skip, records,
                                      events.on_warning);
            }
            const CreatorShelf::Loan creator = creators.Borrow();
            return RemakeThumbnail(*creator, info->path, info->pictures[i], info->thumbs[i],
                                   settings, events.on_skip, records, events.on_warning);
          };
          if (!pool.Submit(task, key)) return false;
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

  const ThumbnailPool::SkipEvent tell = [this](const std::string& picture,
                                               const std::string& reason) {
    TellSkipped(picture, reason);
  };
  const ThumbnailPool::WarningEvent tell_damaged = [this](const std::string& picture,
                                                          const std::string& warning) {
    TellDamaged(picture, warning);
  };
  while (std::optional<ScannedFolder> folder = scanned.Pop()) {
    if (folder->error) std::rethrow_exception(folder->error);
    const FolderInfo& info = *folder->info;
    ReportProgress(folder->path);
    TidyFolder(folder->path, info);
    for (std::size_t i = 0; i < info.pictures.size(); ++i) {
      ThumbnailOutcome outcome = pool.Collect([&](std::size_t finished) {
        pictures_done_ = static_cast<int>(finished);
        ReportProgress(folder->path);
      });
      if (SettleOutcome(std::move(outcome), tell, tell_damaged)) ++summary_.thumbnails;
    }
    WriteFolderPages(folder->path, info);
  }
}

}  // namespace corvelle
