// The settings of one album run: the six texts that the main window's fields
// hold, the state of its "Skip thumbs creation" box, and the command line's
// choices of how thumbnails read their pictures and of an incremental run.
// The window, the settings file and the command line all hand the album this
// one record.
//
// Texts are kept as typed, in the bytes that file names have here (UTF-8):
// the numbers are read only when a run starts (see integer_text.h). Plain
// data without Qt, so that every layer can include it.
#pragma once

#include <cstdint>
#include <string>

namespace corvelle {

struct AlbumSettings {
  std::string root_folder;       // the folder whose tree becomes the album
  std::string index_template;    // template of every index.html ("" for empty pages)
  std::string picture_template;  // template of every picture page ("" for empty pages)
  std::string width;             // thumbnail box, in pixels
  std::string height;
  std::string columns;       // thumbnail table columns
  bool skip_thumbs = false;  // make no thumbnails; not stored between runs
  // How thumbnails read their pictures; neither is stored between runs.
  bool exact_thumbs = false;    // read every picture whole (see ThumbnailCreator)
  std::int64_t max_pixels = 0;  // refuse larger pictures; 0: the image library's default
  // Keep thumbnails that are current and pages whose bytes would not change
  // (so that their modification times stay); not stored between runs, and
  // the window always runs without it.
  bool incremental = false;
  // Remove the pages and thumbnails that earlier runs recorded for pictures
  // and folders that are gone, while they are still as written; not stored
  // between runs.
  bool prune = false;

  bool operator==(const AlbumSettings&) const = default;
};

}  // namespace corvelle
