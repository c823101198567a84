#include "app/folder_walk.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "platform/directory.h"
#include "platform/errors.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "thumbs/thumbnail_names.h"
#include "app/album_names.h"
#include "app/album_tags.h"
#include "app/picture_order.h"
#include "image/registry.h"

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
// folder's file system (a thumbnail's ".png" in place of ".jpg" is as
// long). A site keeps room for the "~N" that makes a name its own.
bool NamesFit(const std::string& picture, const WalkRules& rules, std::size_t longest) {
  const std::size_t room = rules.site ? 4 : 0;
  std::size_t length = std::max(ThumbnailName(picture).size(), PageName(picture).size());
  if (rules.thumbs2x) length = std::max(length, ThumbnailName(picture, "_thumb@2x").size());
  if (rules.web_copies || !BrowsersShow(picture))
    length = std::max(length, WithoutExtension(picture).size() + 14);
  return length + room <= longest;
}

// Where the files of `folder` are written.
std::string TargetOf(const std::string& folder, const WalkRules& rules) {
  if (rules.output.empty()) return folder;
  const std::string prefix = AddPathDelimiter(rules.root);
  if (folder == rules.root || folder.compare(0, prefix.size(), prefix) != 0) return rules.output;
  return JoinPath(rules.output, folder.substr(prefix.size()));
}

// The listings of a walk. A listing made ahead of its folder's visit, to
// find a cover, is kept for the visit.
class Listings {
 public:
  explicit Listings(const WalkRules& rules) : rules_(rules) {}

  // The listing of `folder`, for its visit; what was kept of it is let go.
  std::unique_ptr<FolderInfo> Take(const std::string& folder) {
    auto kept = ahead_.find(folder);
    if (kept == ahead_.end()) return ListAlbumFolder(folder, rules_);
    std::unique_ptr<FolderInfo> info = std::move(kept->second);
    ahead_.erase(kept);
    return info;
  }

  // Sets the covers of `info`'s subfolders: the thumbnail of each one's
  // first picture that can be read, else of the first found beneath it,
  // depth first.
  void FindCovers(FolderInfo& info) {
    info.covers.assign(info.folders.size(), {});
    info.covers2x.assign(info.folders.size(), {});
    for (std::size_t i = 0; i < info.folders.size(); ++i) {
      std::set<FileIdentity> seen;
      if (std::optional<FileIdentity> identity = IdentityOf(info.path)) seen.insert(*identity);
      FindCover(JoinPath(info.path, info.folders[i]), info.folders[i] + "/", seen, info.covers[i],
                info.covers2x[i]);
    }
  }

 private:
  static constexpr int kDeepest = 64;

  const FolderInfo* Peek(const std::string& folder) {
    auto kept = ahead_.find(folder);
    if (kept != ahead_.end()) return kept->second.get();
    try {
      return (ahead_[folder] = ListAlbumFolder(folder, rules_)).get();
    } catch (const Error&) {
      // The walk reports the folder when it gets there.
      ahead_.erase(folder);
      return nullptr;
    }
  }

  bool FindCover(const std::string& folder, const std::string& link, std::set<FileIdentity>& seen,
                 std::string& cover, std::string& cover2x) {
    const std::optional<FileIdentity> identity = IdentityOf(folder);
    if (!identity || !seen.insert(*identity).second || seen.size() > kDeepest) return false;
    const FolderInfo* info = Peek(folder);
    if (!info) return false;
    for (std::size_t i = 0; i < info->pictures.size(); ++i) {
      const std::string picture = JoinPath(folder, info->pictures[i]);
      const std::shared_ptr<const Codec> codec = FindCodec(picture);
      if (!codec || !codec->ReadFileHeader(picture)) continue;
      cover = link + info->thumbs[i];
      if (!info->thumbs2x[i].empty()) cover2x = link + info->thumbs2x[i];
      return true;
    }
    for (const std::string& name : info->folders) {
      if (FindCover(JoinPath(folder, name), link + name + "/", seen, cover, cover2x)) return true;
    }
    return false;
  }

  const WalkRules& rules_;
  std::map<std::string, std::unique_ptr<FolderInfo>> ahead_;
};

// Walks `folder` and what lies beneath it; `visited` holds the identities of
// the folders entered so far in this walk. False when the walk ended.
bool Walk(const std::string& folder, const WalkRules& rules, Listings& listings,
          std::set<FileIdentity>& visited, const FolderVisit& visit) {
  std::unique_ptr<FolderInfo> listing = listings.Take(folder);
  if (rules.covers) listings.FindCovers(*listing);
  std::shared_ptr<const FolderInfo> info = std::move(listing);
  if (!visit(folder, info)) return false;
  for (const std::string& name : info->folders) {
    std::string subfolder = JoinPath(folder, name);
    // A folder entered before in this walk, reached again through a link, is
    // listed but not entered: its pages are written already, and a link
    // back up the path would never end. A folder whose identity cannot be
    // read is entered, and its listing reports the fault.
    std::optional<FileIdentity> sub_identity = IdentityOf(subfolder);
    if (sub_identity && !visited.insert(*sub_identity).second) continue;
    if (!Walk(subfolder, rules, listings, visited, visit)) return false;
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
  info->target = TargetOf(folder, rules);
  const std::size_t longest = LongestFileName(folder);
  for (const DirEntry& entry : ListDirectoryKinds(folder)) {
    // A site publishes no hidden name (".git", ".thumbnails", "._IMG_1.jpg").
    if (rules.site && entry.name.starts_with('.')) continue;
    if (IsSubfolder(entry)) {
      const std::string refusal = SubfolderRefusal(JoinPath(folder, entry.name), rules);
      if (refusal.empty()) {
        info->folders.push_back(entry.name);
      } else {
        info->left_out.push_back({JoinPath(folder, entry.name), refusal, false});
      }
    } else if ((rules.all_formats ? IsAnyPictureName(entry.name) : IsPictureName(entry.name)) &&
               !IsAlbumThumbnail(entry.name)) {
      if (NamesFit(entry.name, rules, longest)) {
        info->pictures.push_back(entry.name);
      } else {
        info->left_out.push_back(
            {JoinPath(folder, entry.name), "its thumbnail or page name would be too long", true});
      }
    } else if (IsTemporaryFileName(entry.name)) {
      info->leftovers.push_back(entry.name);
    }
  }
  SortFolders(rules.order, info->folders);
  SortPictures(folder, rules.order, info->pictures);
  if (rules.name_files) NameFolderFiles(*info, rules);
  return info;
}

void WalkAlbumFolders(const std::string& root, const WalkRules& rules, const FolderVisit& visit) {
  std::set<FileIdentity> visited;
  if (std::optional<FileIdentity> identity = IdentityOf(root)) visited.insert(*identity);
  Listings listings(rules);
  Walk(root, rules, listings, visited, visit);
}

int CountAlbumPictures(const std::string& root) { return CountAlbumPictures(root, InPlaceRules(root)); }

int CountAlbumPictures(const std::string& root, const WalkRules& walk_rules) {
  // Counting needs no covers, no dates to sort by and no names.
  WalkRules rules = walk_rules;
  rules.covers = false;
  rules.order = PictureOrder::kName;
  rules.name_files = false;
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
