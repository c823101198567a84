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

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/album_settings.h"
#include "app/page_producer.h"
#include "platform/directory.h"

namespace corvelle {

// The scan result of one folder, every list in listing order. thumbs[i] is
// the thumbnail name of pictures[i].
struct FolderInfo {
  std::vector<std::string> folders;
  std::vector<std::string> pictures;
  std::vector<std::string> thumbs;
};

// Told each picture whose thumbnail could not be made (a picture that cannot
// be read, or one that is hidden or no plain file), with its path and why.
// The run goes on; such a picture keeps its page.
using SkippedPictureEvent =
    std::function<void(const std::string& picture, const std::string& reason)>;

// Told each page that the run writes twice in one folder: the page of a
// picture named index.jpg (or .bmp, .jpeg) replaces the folder's index page,
// and pictures such as a.jpg and a.bmp share the page a.html. `page` is the
// page's path, `picture` the picture whose page was written last (and
// stays), `replaced` the picture whose page it replaced, or "" for the
// folder's index page.
using PageWrittenTwiceEvent = std::function<void(
    const std::string& page, const std::string& picture, const std::string& replaced)>;

// Runs the album over settings.root_folder with a fresh generator. Throws
// an Error carrying the user's message; files written before stay.
void RunAlbum(const AlbumSettings& settings, const SkippedPictureEvent& on_skipped = {},
              const PageWrittenTwiceEvent& on_page_written_twice = {});

class AlbumGenerator {
 public:
  // Both handlers are optional; see SkippedPictureEvent and
  // PageWrittenTwiceEvent.
  explicit AlbumGenerator(SkippedPictureEvent on_skipped = {},
                          PageWrittenTwiceEvent on_page_written_twice = {});
  AlbumGenerator(const AlbumGenerator&) = delete;
  AlbumGenerator& operator=(const AlbumGenerator&) = delete;

  // One run over settings.root_folder. Refuses numbers that fail
  // ValidateInput, and a root folder that is empty or does not exist,
  // before anything is written.
  void Run(const AlbumSettings& settings);

  // The generation state that the tags are answered from. It outlives a run
  // and keeps the values of the last page written. current_folder() is the
  // folder whose pages are being written, and null once that folder is done.
  const FolderInfo* current_folder() const { return current_folder_; }
  const std::string& current_picture() const { return current_picture_; }
  const std::string& previous_page() const { return previous_page_; }  // or "#"
  const std::string& next_page() const { return next_page_; }          // or "#"

 private:
  // Generates the album for `folder` (a path) and everything beneath it.
  void ProcessFolder(const std::string& folder);
  // Lists `folder` and makes the thumbnails on the way (unless skipped).
  std::unique_ptr<FolderInfo> ScanFolder(const std::string& folder);
  // Writes a page; in an incremental run a page that holds `text` already
  // is left as it is.
  void WritePage(const std::string& path, const std::string& text) const;
  // The album's tag handler: sets `replacement` for the tags it knows.
  void AnswerTag(const std::string& tag, std::string& replacement) const;

  AlbumSettings settings_;
  SkippedPictureEvent on_skipped_;
  PageWrittenTwiceEvent on_page_written_twice_;
  PageProducer page_producer_;
  const FolderInfo* current_folder_ = nullptr;
  std::string current_picture_;
  std::string previous_page_;
  std::string next_page_;
  // Every folder entered in this run: a link to one of them (back up the
  // path, or across to a folder done or under way) is listed, not entered.
  std::set<FileIdentity> visited_;
};

// Writes exactly the bytes of `text` as a new regular file at `path`, put in
// place in one step: a symbolic link at the name is replaced, never
// followed, and a failure leaves the old file as it was. A file at the name
// that may not be written is refused, as an open for writing would refuse
// it. Throws FileError ("File access denied", "Disk full", ...).
void WriteStringToFile(const std::string& path, std::string_view text);

}  // namespace corvelle
