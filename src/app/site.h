// What a site adds to the album run: the output folder made ready before
// anything is written into it, and each picture's original put into it.
#pragma once

#include <string>

#include "app/album_settings.h"

namespace corvelle {

// Makes settings.output_folder ready for a site of settings.root_folder
// (which must exist): creates it with its parents when missing. Throws
// Error, before anything is written, when it is the root folder, lies
// inside it or contains it, is no folder, or holds files and no record of
// an earlier run there (unless settings.force).
void PrepareOutputFolder(const AlbumSettings& settings);

// Puts the original `picture` at `path` as `originals` says (nothing for
// kNone): a hard link falls back to a copy across file systems, a symbolic
// link holds the picture's real path. Throws FileError naming the file that
// could not be read or written.
void PutOriginal(const std::string& picture, const std::string& path, AlbumOriginals originals);

}  // namespace corvelle
