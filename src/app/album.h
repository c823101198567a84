// The album run: visits a folder tree depth first and writes, in every
// folder, "index.html" from the index template and one page per picture
// from the picture template, answering the templates' tags from what it
// found in the folder. It knows nothing of windows: the window and the
// command line hand it the same AlbumSettings and drive the same code.
//
// The run never changes the process's current directory: each folder is
// addressed by its path (the root as given, a subfolder as its parent's
// path joined with its name). The files written and the names inside the
// pages are bare names relative to their folder, so a folder's pages come
// out the same by whichever path it is reached: each folder (device and
// inode) is entered once per run, however many links lead to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/album_settings.h"
#include "app/manifest.h"
#include "app/page_producer.h"
#include "thumbs/creator_shelf.h"
#include "thumbs/picture_maker.h"

namespace corvelle {

struct ThumbnailRecords;

// The scan result of one folder, every list in listing order. thumbs[i] is
// the thumbnail name of pictures[i].
struct FolderInfo {
  // The folder as the run addresses it: the root as given, a subfolder as
  // its parent's path joined with its name.
  std::string path;
  std::vector<std::string> folders;
  std::vector<std::string> pictures;
  std::vector<std::string> thumbs;
  // The other files of pictures[i], bare names: its page, its thumbnail at
  // twice the box and its web copy (each empty where none is made).
  std::vector<std::string> pages;
  std::vector<std::string> thumbs2x;
  std::vector<std::string> web_copies;
  // For folders[i], the link to the thumbnail that shows it (empty when it
  // has none, or covers are not asked for) and its 2x one.
  std::vector<std::string> covers;
  std::vector<std::string> covers2x;
  // Where the folder's files are written: `path` itself in place, the
  // matching folder of the output folder for a site.
  std::string target;
  // Entries that the album leaves out, with why, in listing order: pictures
  // whose thumbnail or page name the file system would refuse as too long,
  // and links to folders outside the album's tree.
  struct LeftOut {
    std::string path;
    std::string reason;
    bool picture = false;
  };
  std::vector<LeftOut> left_out;
  // Temporary files that a run ended between writing and renaming left here.
  std::vector<std::string> leftovers;
};

// What the walk over a tree may enter. An album written into its own tree
// enters no folder that lies outside it (a link to a folder elsewhere would
// have its pages written there): `inside` is the real path of the tree's
// root, or empty to follow every link.
struct WalkRules {
  std::string inside = {};
  // A site's walk: names that begin with a dot are left out.
  bool site = false;
  PictureOrder order = PictureOrder::kName;
  // Which files are named for each picture besides its page and thumbnail,
  // and whether each subfolder is given a cover.
  bool thumbs2x = false;
  bool web_copies = false;
  bool covers = false;
  // Pictures of every format the registry reads, not only JPEG and BMP.
  bool all_formats = false;
  // A site's root as the run addresses it, and its output folder; both
  // empty in place.
  std::string root = {};
  std::string output = {};
  // Whether each picture's files are named (FolderInfo's thumbs, pages,
  // ...), which reads the header of a picture whose thumbnail's format
  // depends on it; a mere count of the pictures leaves them empty.
  bool name_files = true;
};

// Told each picture whose thumbnail could not be made (a picture that cannot
// be read, or one that is hidden or no plain file), with its path and why.
// The run goes on; such a picture keeps its page.
using SkippedPictureEvent =
    std::function<void(const std::string& picture, const std::string& reason)>;

// Where a run stands: the pictures done so far (their thumbnail step ended;
// with skip_thumbs, their page written) and the folder being worked on.
struct AlbumProgress {
  int pictures_done = 0;
  std::string folder;
};
using AlbumProgressEvent = std::function<void(const AlbumProgress& progress)>;

// Told each page that the run writes twice in one folder: the page of a
// picture named index.jpg (or .bmp, .jpeg) replaces the folder's index page,
// and pictures such as a.jpg and a.bmp share the page a.html. `page` is the
// page's path, `picture` the picture whose page was written last (and
// stays), `replaced` the picture whose page it replaced, or "" for the
// folder's index page.
using PageWrittenTwiceEvent = std::function<void(
    const std::string& page, const std::string& picture, const std::string& replaced)>;

// Told each other warning of a run: a folder left out of the album, a file
// that pruning keeps because it was changed after a run wrote it, a picture
// read past damage (DamagedPictureWarning: its thumbnail was made from what
// could be read).
using AlbumWarningEvent = std::function<void(const std::string& warning)>;

// How a run is carried out; none of it changes what the run writes.
struct AlbumRunOptions {
  // Threads that make thumbnails: 0 takes one per core, 1 makes them one
  // after the other on the caller's thread.
  int jobs = 0;
  SkippedPictureEvent on_skipped;
  AlbumProgressEvent on_progress;
  PageWrittenTwiceEvent on_page_written_twice;
  AlbumWarningEvent on_warning;
};

// What a run did, for a closing line.
struct AlbumRunSummary {
  int folders = 0;     // folders whose pages were written
  int pages = 0;       // page files written, index pages included (not those
                       // an incremental run left as they were)
  int thumbnails = 0;  // thumbnails made (not those an incremental run kept)
  int skipped = 0;     // pictures told to on_skipped
  int removed = 0;     // files that pruning removed
};

// Runs the album over settings.root_folder with a fresh generator. Throws
// an Error carrying the user's message; files written before stay.
AlbumRunSummary RunAlbum(const AlbumSettings& settings, const AlbumRunOptions& options = {});
// The same with one thread per core, telling skipped pictures to `on_skipped`.
void RunAlbum(const AlbumSettings& settings, const SkippedPictureEvent& on_skipped);

// The album run. Whatever the number of jobs, it writes the same files with
// the same bytes, tells skipped pictures in the same order (listing order)
// and ends with the same error as a run on one thread: a folder's pages wait
// for its thumbnails, and outcomes are read in listing order. With more
// than one job, a scan runs ahead of the pages and hands the thumbnails to
// a ThumbnailPool; the events of AlbumRunOptions still reach the caller on
// the thread that called Run.
class AlbumGenerator {
 public:
  // `on_skipped` is optional; see SkippedPictureEvent.
  explicit AlbumGenerator(SkippedPictureEvent on_skipped = {});
  explicit AlbumGenerator(AlbumRunOptions options);
  AlbumGenerator(const AlbumGenerator&) = delete;
  AlbumGenerator& operator=(const AlbumGenerator&) = delete;

  // One run over settings.root_folder. Refuses numbers that fail
  // ValidateInput, and a root folder that is empty or does not exist,
  // before anything is written.
  AlbumRunSummary Run(const AlbumSettings& settings);

  // The generation state that the tags are answered from. It outlives a run
  // and keeps the values of the last page written. current_folder() is the
  // folder whose pages are being written, and null once they are written.
  const FolderInfo* current_folder() const { return current_folder_; }
  const std::string& current_picture() const { return current_picture_; }
  const std::string& previous_page() const { return previous_page_; }  // or "#"
  const std::string& next_page() const { return next_page_; }          // or "#"

 private:
  // The run with every thumbnail made on this thread, in listing order.
  void RunOnThisThread();
  // The run with the thumbnails made by `jobs` workers.
  void RunOnWorkers(int jobs);
  // Makes the thumbnails of `folder` one after the other.
  void MakeThumbnails(const std::string& folder, const FolderInfo& info);
  // Makes the files of info.pictures[i] with a worker from the run's
  // shelves; whether files were made.
  bool MakeFilesOfPicture(const FolderInfo& info, std::size_t i,
                          const SkippedPictureEvent& on_skipped,
                          const ThumbnailRecords& records,
                          const PictureWarningEvent& on_warning);
  // A site's folder for `info`, made (and recorded) before its files.
  void MakeTargetFolder(const FolderInfo& info);
  // `info` without the pictures told skipped.
  FolderInfo ReadablePictures(const FolderInfo& info) const;
  // Writes the index page and the picture pages of `folder`, and tells the
  // pages written twice.
  void WriteFolderPages(const std::string& folder, const FolderInfo& info);
  // Writes one page, and counts it; in an incremental run a page that the
  // record shows unchanged since it was written with `text` is left as it
  // is.
  void WritePage(const FolderInfo& info, const std::string& name, const std::string& text,
                 std::uint64_t inputs);
  // Leaves the page `name` of `info` as it is, with its record, when the
  // record shows it made from `inputs` and untouched since: an incremental
  // run then need not expand it. False when the page is to be written.
  bool KeepUnchangedPage(const FolderInfo& info, const std::string& name, std::uint64_t inputs);
  // What a page of `info` is made from (see MadeFile::inputs): the run's
  // part, the folder's listing, which page it is and, for a picture page,
  // its picture's stamp. 0 when the run keeps no record.
  std::uint64_t FolderPageInputs(const FolderInfo& info) const;
  std::uint64_t PageInputs(std::uint64_t folder_inputs, const FolderInfo& info,
                           std::optional<std::size_t> picture) const;
  // Keeps the last run's record of the files of info.pictures[i], which
  // this run does not make.
  void KeepThumbnailRecord(const std::string& folder, const FolderInfo& info, std::size_t i);
  // What the run does in a folder before its thumbnails: tells what the
  // listing left out, and removes the temporary files that a run ended
  // between writing and renaming left there a while ago.
  void TidyFolder(const std::string& folder, const FolderInfo& info);
  // The record of the files the run writes (incremental and pruning runs
  // keep one): the last run's is read at the start, this run's put in its
  // place at the end, `complete` when the whole tree was walked.
  void StartRecord();
  void FinishRecord(bool complete);
  // Removes a file that the last run wrote and this one did not (its
  // picture or folder is gone), when it is still as written.
  void PruneFile(const std::string& relative_path, const MadeFile& file);
  // `folder`'s path below the root ("" for the root), or of `name` in it.
  std::string RelativePath(const std::string& folder, const std::string& name = {}) const;
  // Tells the caller a skipped picture, and counts it.
  void TellSkipped(const std::string& picture, const std::string& reason);
  // Tells the caller a picture that was read past damage.
  void TellDamaged(const std::string& picture, const std::string& warning);
  void ReportProgress(const std::string& folder);
  // The album's tag handler: sets `replacement` for the tags it knows
  // (album_tags.h), from the page being written.
  void AnswerTag(const std::string& tag, const std::vector<std::string>& params,
                 std::string& replacement) const;

  AlbumSettings settings_;
  AlbumRunOptions options_;
  // The records of the last run and of this one; null when the run keeps
  // none.
  std::unique_ptr<Manifest> previous_record_;
  std::unique_ptr<Manifest> record_;
  // Which folders the walk may enter.
  WalkRules rules_;
  AlbumRunSummary summary_;
  int pictures_done_ = 0;
  // The run's thumbnail creators and picture makers (null when the run
  // makes no more than classic thumbnails), set up for settings_ when it
  // starts.
  std::unique_ptr<CreatorShelf> creators_;
  std::unique_ptr<MakerShelf> makers_;
  // Where the record is kept: the root in place, the output folder for a
  // site.
  std::string record_root_;
  // The part of every page's inputs that the run's templates and options
  // give; 0 when the run keeps no record.
  std::uint64_t run_page_inputs_ = 0;
  // A site's pictures told skipped in this run, by path.
  std::set<std::string> skipped_;
  PageProducer page_producer_;
  const FolderInfo* current_folder_ = nullptr;
  std::string current_picture_;
  std::string previous_page_;
  std::string next_page_;
  std::size_t picture_index_ = 0;
  bool writing_index_ = false;  // the folder's index page, else a picture page
};

// Writes exactly the bytes of `text` as a new regular file at `path`, put in
// place in one step: a symbolic link at the name is replaced, never
// followed, and a failure leaves the old file as it was. A file at the name
// that may not be written is refused, as an open for writing would refuse
// it. Throws FileError ("File access denied", "Disk full", ...).
void WriteStringToFile(const std::string& path, std::string_view text);

}  // namespace corvelle
