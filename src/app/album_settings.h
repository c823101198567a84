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

#include "thumbs/fitting.h"

namespace corvelle {

// What a site holds of each original picture.
enum class AlbumOriginals {
  kLink,     // a hard link where the two trees share a file system, else a copy
  kCopy,     // a copy
  kSymlink,  // a symbolic link to the picture
  kNone,     // nothing: pages show the web copy only
};

// The order of each folder's pictures.
enum class PictureOrder {
  kName,     // as the folder is listed
  kNatural,  // digits compared as numbers, letters without regard to case
  kDate,     // by the date taken (else modified), ties by name
};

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

  // A site: the album written into this folder, the tree only read; empty
  // for an album written into the tree itself.
  std::string output_folder = {};
  AlbumOriginals originals = AlbumOriginals::kLink;  // site only
  // Write into an output folder that holds files of others.
  bool force = false;
  // Each picture's web copy: its longer side at most this many pixels, 0
  // for none; a JPEG file of this quality.
  int web_size = 0;
  int web_quality = 85;
  ThumbnailFit fit = ThumbnailFit::kBox;
  // In place, take pictures of every format the registry reads (a site
  // always does); the classic album takes JPEG and BMP only.
  bool all_formats = false;
  PictureOrder order = PictureOrder::kName;

  bool site() const { return !output_folder.empty(); }

  bool operator==(const AlbumSettings&) const = default;
};

}  // namespace corvelle
