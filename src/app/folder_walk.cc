#include "app/folder_walk.h"

#include <algorithm>
#include <optional>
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

// Walks `folder` and what lies beneath it; `path` holds the identities of
// the folders from the root down to its parent. False when the walk ended.
bool Walk(const std::string& folder, std::vector<FileIdentity>& path, const FolderVisit& visit) {
  std::shared_ptr<const FolderInfo> info = ListAlbumFolder(folder);
  std::optional<FileIdentity> identity = IdentityOf(folder);
  if (identity) path.push_back(*identity);
  // Leaves the folder, normally or by an error: it is no longer on the path.
  struct PathScope {
    std::vector<FileIdentity>& path;
    bool on_path;
    ~PathScope() {
      if (on_path) path.pop_back();
    }
  } scope{path, identity.has_value()};

  if (!visit(folder, info)) return false;
  for (const std::string& name : info->folders) {
    std::string subfolder = JoinPath(folder, name);
    // A link back to a folder on the current path is listed, not entered:
    // entering it would never end.
    std::optional<FileIdentity> sub_identity = IdentityOf(subfolder);
    if (sub_identity && std::find(path.begin(), path.end(), *sub_identity) != path.end())
      continue;
    if (!Walk(subfolder, path, visit)) return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<FolderInfo> ListAlbumFolder(const std::string& folder) {
  auto info = std::make_unique<FolderInfo>();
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
  std::vector<FileIdentity> path;
  Walk(root, path, visit);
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
