// The album's walk over a folder tree: which folders it visits, in which
// order, and what it lists in each. The run on one thread, the scan that
// runs ahead of the pages on many threads and the count of pictures for a
// progress line all walk the tree through here, so they see the same
// folders in the same order.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/album.h"

namespace corvelle {

// The rules of an album written into the tree at `root`: its real path
// (the root as given when it cannot be resolved).
WalkRules InPlaceRules(const std::string& root);

// Whether the real path `path` is the real path `folder` or lies beneath it.
bool IsWithinFolder(const std::string& path, const std::string& folder);

// Lists `folder`: its subfolders, and its pictures (names that are no album
// thumbnails) with their thumbnail names, in listing order, passing over
// what `rules` keep out and pictures whose thumbnail or page name would be
// too long. Throws Error naming the folder when it cannot be listed.
std::unique_ptr<FolderInfo> ListAlbumFolder(const std::string& folder, const WalkRules& rules);

// Told each folder of the walk with its listing, before the walk enters its
// subfolders; returning false ends the walk.
using FolderVisit =
    std::function<bool(const std::string& folder, const std::shared_ptr<const FolderInfo>& info)>;

// Lists `root` and visits it, then walks each subfolder in listing order, in
// the same way. Each folder (device and inode) is entered once: a subfolder
// that leads to a folder entered before (a link) is listed but not entered. A folder that cannot be listed
// ends the walk with its Error.
void WalkAlbumFolders(const std::string& root, const WalkRules& rules, const FolderVisit& visit);

// The number of pictures beneath and in `root`, without opening any: the
// total of a progress line. A folder that cannot be listed ends the count
// there, as it ends the run, which reports it.
int CountAlbumPictures(const std::string& root, const WalkRules& rules);
int CountAlbumPictures(const std::string& root);  // in place

}  // namespace corvelle
