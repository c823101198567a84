#include "app/folder_walk.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "platform/directory.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "thumbs/thumbnail_names.h"

namespace corvelle {

namespace {

bool IsSubfolder(const DirEntry& entry) {
  return (entry.attributes & kAttrDirectory) != 0 && entry.name != "." && entry.name != "..";
}

// Walks `folder` and what lies beneath it; `visited` holds the identities of
// the folders entered so far in this walk. False when the walk ended.
bool Walk(const std::string& folder, std::set<FileIdentity>& visited, const FolderVisit& visit) {
  std::shared_ptr<const FolderInfo> info = ListAlbumFolder(folder);
  if (!visit(folder, info)) return false;
  for (const std::string& name : info->folders) {
    std::string subfolder = JoinPath(folder, name);
    // A folder entered before in this walk, reached again through a link, is
    // listed but not entered: its pages are written already, and a link
    // back up the path would never end. A folder whose identity cannot be
    // read is entered, and its listing reports the fault.
    std::optional<FileIdentity> sub_identity = IdentityOf(subfolder);
    if (sub_identity && !visited.insert(*sub_identity).second) continue;
    if (!Walk(subfolder, visited, visit)) return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<FolderInfo> ListAlbumFolder(const std::string& folder) {
  auto info = std::make_unique<FolderInfo>();
  info->path = folder;
  for (const DirEntry& entry : ListDirectory(folder)) {
    if (IsSubfolder(entry)) {
      info->folders.push_back(entry.name);
    } else if (IsPictureName(entry.name) && !IsAlbumThumbnail(entry.name)) {
      info->thumbs.push_back(ThumbnailName(entry.name));
      info->pictures.push_back(entry.name);
    }
  }
  return info;
}

void WalkAlbumFolders(const std::string& root, const FolderVisit& visit) {
  std::set<FileIdentity> visited;
  if (std::optional<FileIdentity> identity = IdentityOf(root)) visited.insert(*identity);
  Walk(root, visited, visit);
}

int CountAlbumPictures(const std::string& root) {
  int count = 0;
  try {
    WalkAlbumFolders(root, [&count](const std::string&, const std::shared_ptr<const FolderInfo>& info) {
      count += static_cast<int>(info->pictures.size());
      return true;
    });
  } catch (const Error&) {
    // The count stops where the run will stop with this error.
  }
  return count;
}

}  // namespace corvelle
