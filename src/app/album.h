// The album run: visits a folder tree depth first and writes, in every
// folder, "index.html" from the index template and one page per picture
// from the picture template, answering the templates' tags from what it
// found in the folder. It knows nothing of windows: the texts of the
// window's fields reach it as one AlbumSettings value, so the window and
// the command line drive the same code.
//
// The run never changes the process's current directory: each folder is
// addressed by its path (the root as given, a subfolder as its parent's
// path, "/" and its name). The files written and the names inside the pages
// are bare names relative to their folder.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/page_producer.h"
#include "platform/directory.h"

namespace corvelle {

// The texts of the main window's fields and the state of its check box.
struct AlbumSettings {
  std::string root_folder;       // edRootFolder
  std::string index_template;    // edMainTemplate
  std::string picture_template;  // edPictureTemplate
  std::string width;             // lbledWidth
  std::string height;            // lbledHeight
  std::string columns;           // lbledColumns
  bool skip_thumbs = false;      // chkSkipThumbs
};

// The scan result of one folder, every list in listing order. Thumbs[i] is
// the thumbnail name of Pictures[i].
struct FolderInfo {
  std::vector<std::string> Folders;
  std::vector<std::string> Pictures;
  std::vector<std::string> Thumbs;
};

// Told each picture whose thumbnail could not be made (a picture that cannot
// be read, or one that is hidden or no plain file), with its path and why.
// The run goes on; such a picture keeps its page.
using SkippedPictureEvent =
    std::function<void(const std::string& picture, const std::string& reason)>;

// Runs the album over settings.root_folder with a fresh generator. Throws
// an Error carrying the user's message; files written before stay.
void RunAlbum(const AlbumSettings& settings, const SkippedPictureEvent& on_skipped = {});

class AlbumGenerator {
 public:
  AlbumGenerator();
  AlbumGenerator(const AlbumGenerator&) = delete;
  AlbumGenerator& operator=(const AlbumGenerator&) = delete;

  // One run over settings.root_folder. Refuses numbers that fail
  // ValidateInput, and a root folder that is empty or does not exist,
  // before anything is written.
  void Run(const AlbumSettings& settings);

  // Generates the album for Folder (a path) and everything beneath it.
  void ProcessFolder(const std::string& Folder);
  // Lists Folder, makes the thumbnails on the way (unless skipped).
  std::unique_ptr<FolderInfo> ScanFolder(const std::string& Folder);

  static bool IsSubfolder(const DirEntry& entry);
  static bool IsPicture(const DirEntry& entry);

  // The album's tag handler, installed as PP's OnHTMLTag.
  void PPHTMLTag(PageProducer& Sender, const std::string& TagString,
                 const std::vector<std::string>& TagParams, std::string& ReplaceText);

  static std::string FoldersTable(const std::vector<std::string>& Names);
  std::string ThumbsTable(const std::vector<std::string>& Thumbs,
                          const std::vector<std::string>& Pictures) const;
  static std::string BuildTable(int Columns, const std::vector<std::string>& Cells);

  // Generation state read by the tag handler. It outlives a run and keeps
  // the values of the last page written. CurrentFolderInfo is the folder
  // whose pages are being written, and null once that folder is done.
  const FolderInfo* CurrentFolderInfo = nullptr;
  std::string CurrentPicture;
  std::string PrevLink;  // page of the previous picture, or "#"
  std::string NextLink;  // page of the next picture, or "#"

  PageProducer PP;
  // Optional; see SkippedPictureEvent.
  SkippedPictureEvent OnSkippedPicture;

 private:
  AlbumSettings settings_;
  // Folders from the root to the one being processed, to notice a link
  // that leads back to one of them.
  std::vector<FileIdentity> path_;
};

// Creates or truncates FileName and writes exactly the bytes of Text.
// Throws FileError ("File access denied", "Disk full", ...); the file is
// closed before the error travels on.
void WriteStringToFile(const std::string& FileName, std::string_view Text);

}  // namespace corvelle
