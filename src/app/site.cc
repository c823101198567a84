/*
 * Guards and fills the site's output folder. PrepareOutputFolder compares the real paths of the
 * pictures folder and the output folder. The output folder's path comes from EventualRealPath, so
 * one not yet made still compares correctly. It refuses overlap either way, a file in the way, or
 * a non-empty folder without an earlier run's manifest (unless forced), and only then creates the
 * folders. PutOriginal places each original by the chosen means and rewraps file errors so they
 * name a path.
 */
#include "app/site.h"

#include <optional>
#include <vector>

#include "app/folder_walk.h"
#include "app/manifest.h"
#include "platform/directory.h"
#include "platform/errors.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "platform/system.h"

namespace corvelle {

namespace {

// The real path that `path` has or would have once made: the real path of
// its nearest existing folder with the missing names after it.
std::string EventualRealPath(const std::string& path) {
  // A relative path is made absolute against the current directory first, so walking up through
  // FolderPart ends at the root rather than at an empty string.
  std::string existing =
      !path.empty() && IsPathDelimiter(path.front()) ? path : JoinPath(CurrentDirectory(), path);
  std::vector<std::string> missing;
  while (true) {
    // The first ancestor that resolves anchors the result. For /srv/site/new/deep with only /srv
    // existing, missing collects deep, new, site, and the reverse loop appends site, new, deep in
    // their original order.
    if (std::optional<std::string> real = RealPath(existing)) {
      std::string result = *real;
      for (auto name = missing.rbegin(); name != missing.rend(); ++name) {
        // A "." name adds nothing to the path and is left out.
        if (*name != ".") result = JoinPath(result, *name);
      }
      return result;
    }
    while (existing.size() > 1 && IsPathDelimiter(existing.back())) existing.pop_back();
    if (existing.size() <= 1) return path;
    missing.push_back(FileNamePart(existing));
    existing = FolderPart(existing);
  }
}

}  // namespace

void PrepareOutputFolder(const AlbumSettings& settings) {
  const std::string& site = settings.output_folder;
  // The root folder keeps its given spelling when it cannot be resolved.
  const std::string source = RealPath(settings.root_folder).value_or(settings.root_folder);
  const std::string target = EventualRealPath(site);
  if (IsWithinFolder(target, source))
    throw Error("The output folder \"" + site + "\" lies inside the pictures folder \"" +
                settings.root_folder + "\"; choose a folder outside it");
  if (IsWithinFolder(source, target))
    throw Error("The output folder \"" + site + "\" contains the pictures folder \"" +
                settings.root_folder + "\"; choose a folder outside it");
  if (FileExists(site) && !DirectoryExists(site))
    throw Error("The output folder \"" + site + "\" is a file, not a folder");
  // A non-empty existing folder is accepted only with force, or when its manifest file has a
  // stamp, which shows an earlier run wrote there.
  if (DirectoryExists(site) && !settings.force && !FolderIsEmpty(site) &&
      !StampOf(JoinPath(site, std::string(Manifest::kFileName)), false)) {
    throw Error("The output folder \"" + site +
                "\" holds files that Corvelle did not write; give --force to write into it anyway");
  }
  CreateFolders(site);
}

void PutOriginal(const std::string& picture, const std::string& path, AlbumOriginals originals) {
  try {
    switch (originals) {
      case AlbumOriginals::kNone:
        return;
      case AlbumOriginals::kLink:
        // When the hard link cannot be made, a copy takes its place.
        if (LinkFileReplacing(picture, path)) return;
        CopyFileReplacing(picture, path);
        return;
      case AlbumOriginals::kCopy:
        CopyFileReplacing(picture, path);
        return;
      case AlbumOriginals::kSymlink:
        SymbolicLinkReplacing(RealPath(picture).value_or(picture), path);
        return;
    }
  } catch (const FileError& error) {
    // The error is rethrown with its message and code, and with the target path when it named
    // none.
    throw FileError(error.what(), error.code(), error.path().empty() ? path : error.path());
  }
}

}  // namespace corvelle
