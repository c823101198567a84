#include "app/folder_walk.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "platform/directory.h"
#include "platform/errors.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "thumbs/thumbnail_names.h"
#include "app/album_tags.h"

namespace corvelle {

namespace {

bool IsSubfolder(const DirEntry& entry) {
  return (entry.attributes & kAttrDirectory) != 0 && entry.name != "." && entry.name != "..";
}

// Why the subfolder `path` is kept out, or "" when it may be entered: only
// a link can lead out of the tree.
std::string SubfolderRefusal(const std::string& path, const WalkRules& rules) {
  if (rules.inside.empty() || !IsSymbolicLink(path)) return {};
  const std::optional<std::string> target = RealPath(path);
  if (target && IsWithinFolder(*target, rules.inside)) return {};
  return "a link to a folder outside the album (" + target.value_or("unknown") + ")";
}

// Whether the names that a picture gives its thumbnail and page fit the
// folder's file system.
bool NamesFit(const std::string& picture, std::size_t longest) {
  return ThumbnailName(picture).size() <= longest && PageName(picture).size() <= longest;
}

// Walks `folder` and what lies beneath it; `visited` holds the identities of
// the folders entered so far in this walk. False when the walk ended.
bool Walk(const std::string& folder, const WalkRules& rules, std::set<FileIdentity>& visited,
          const FolderVisit& visit) {
  std::shared_ptr<const FolderInfo> info = ListAlbumFolder(folder, rules);
  if (!visit(folder, info)) return false;
  for (const std::string& name : info->folders) {
    std::string subfolder = JoinPath(folder, name);
    // A folder entered before in this walk, reached again through a link, is
    // listed but not entered: its pages are written already, and a link
    // back up the path would never end. A folder whose identity cannot be
    // read is entered, and its listing reports the fault.
    std::optional<FileIdentity> sub_identity = IdentityOf(subfolder);
    if (sub_identity && !visited.insert(*sub_identity).second) continue;
    if (!Walk(subfolder, rules, visited, visit)) return false;
  }
  return true;
}

}  // namespace

bool IsWithinFolder(const std::string& path, const std::string& folder) {
  if (path.size() < folder.size() || path.compare(0, folder.size(), folder) != 0) return false;
  return path.size() == folder.size() || IsPathDelimiter(path[folder.size()]) ||
         (!folder.empty() && IsPathDelimiter(folder.back()));
}

WalkRules InPlaceRules(const std::string& root) {
  return WalkRules{RealPath(root).value_or(root)};
}

std::unique_ptr<FolderInfo> ListAlbumFolder(const std::string& folder, const WalkRules& rules) {
  auto info = std::make_unique<FolderInfo>();
  info->path = folder;
  const std::size_t longest = LongestFileName(folder);
  for (const DirEntry& entry : ListDirectory(folder)) {
    if (IsSubfolder(entry)) {
      const std::string refusal = SubfolderRefusal(JoinPath(folder, entry.name), rules);
      if (refusal.empty()) {
        info->folders.push_back(entry.name);
      } else {
        info->left_out.push_back({JoinPath(folder, entry.name), refusal, false});
      }
    } else if (IsPictureName(entry.name) && !IsAlbumThumbnail(entry.name)) {
      if (NamesFit(entry.name, longest)) {
        info->thumbs.push_back(ThumbnailName(entry.name));
        info->pictures.push_back(entry.name);
      } else {
        info->left_out.push_back(
            {JoinPath(folder, entry.name), "its thumbnail or page name would be too long", true});
      }
    } else if (IsTemporaryFileName(entry.name)) {
      info->leftovers.push_back(entry.name);
    }
  }
  return info;
}

void WalkAlbumFolders(const std::string& root, const WalkRules& rules, const FolderVisit& visit) {
  std::set<FileIdentity> visited;
  if (std::optional<FileIdentity> identity = IdentityOf(root)) visited.insert(*identity);
  Walk(root, rules, visited, visit);
}

int CountAlbumPictures(const std::string& root) { return CountAlbumPictures(root, InPlaceRules(root)); }

int CountAlbumPictures(const std::string& root, const WalkRules& rules) {
  int count = 0;
  try {
    WalkAlbumFolders(root, rules, [&count](const std::string&, const std::shared_ptr<const FolderInfo>& info) {
      count += static_cast<int>(info->pictures.size());
      return true;
    });
  } catch (const Error&) {
    // The count stops where the run will stop with this error.
  }
  return count;
}

}  // namespace corvelle
