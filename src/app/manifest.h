// The record of the files that album runs wrote into a tree, kept in one
// file at the tree's root. For each file it holds the path below the root,
// the stamp the file had once written and a hash of its bytes; for a
// thumbnail also the picture it was made from (its path and its stamp
// before it was read) and the options that shaped it.
//
// It lets a later run trust a file from a stat alone (a kept thumbnail or
// page is never opened), and prune exactly the files it wrote for pictures
// and folders that are gone, while they are still as written. A record
// that is missing or cannot be read is an empty one: everything is made
// anew, nothing is kept and nothing deleted on its word.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/content_hash.h"
#include "platform/directory.h"

namespace corvelle {

// A page; a file made from a picture (a thumbnail, a web copy, a site's
// original); a folder a site made, which goes once it is empty.
enum class MadeFileKind { kPage, kThumbnail, kFolder };

struct MadeFile {
  MadeFileKind kind = MadeFileKind::kPage;
  FileStamp stamp;         // of the file as written
  std::uint64_t hash = 0;  // of its bytes (ContentHash)
  // Files made from a picture only: the picture's path below the root, its stamp taken
  // before it was read, and the options that shaped the thumbnail.
  std::string source;
  FileStamp source_stamp;
  std::string shape;
  // Pages only: a hash of everything the page's text was made from (the
  // templates' stamps, the run's options, the folder's listing, the
  // picture's stamp), 0 when not known. While it is unchanged a re-run
  // need not expand the page again to tell that its bytes would not change.
  std::uint64_t inputs = 0;

  bool operator==(const MadeFile&) const = default;
};

class Manifest {
 public:
  // The record's file name at the root of the tree.
  static constexpr std::string_view kFileName = ".corvelle-manifest";

  Manifest() = default;
  Manifest(Manifest&& other) noexcept : files_(std::move(other.files_)) {}
  Manifest& operator=(Manifest&& other) noexcept;
  Manifest(const Manifest&) = delete;
  Manifest& operator=(const Manifest&) = delete;

  // The record in the file `path`; empty when there is none, it is not a
  // regular file, or any of it cannot be read (a damaged record is not
  // trusted in part).
  static Manifest Load(const std::string& path);
  // Puts the record in place of the file `path` in one step. Throws
  // FileError `Cannot write "PATH": REASON`.
  void Save(const std::string& path) const;

  // The entry of `relative_path` (below the root, "/" between names), or
  // null. Not to be called while another thread puts entries.
  const MadeFile* Find(const std::string& relative_path) const;
  // A copy of the entry of `relative_path`, or nothing; any thread.
  std::optional<MadeFile> FindCopy(const std::string& relative_path) const;
  // Adds or replaces an entry; any thread.
  void Put(const std::string& relative_path, MadeFile file);
  // Removes an entry, if there is one; any thread.
  void Remove(const std::string& relative_path);

  const std::map<std::string, MadeFile>& files() const { return files_; }
  bool empty() const { return files_.empty(); }
  // Whether both hold the same entries.
  bool SameEntries(const Manifest& other) const { return files_ == other.files_; }

  // The record as a text, and back; FromText gives nothing for a text that is
  // not a whole record of this version.
  std::string ToText() const;
  static std::optional<Manifest> FromText(std::string_view text);

 private:
  std::map<std::string, MadeFile> files_;
  mutable std::mutex mutex_;
};


// Whether `relative_path` is a plain path below a root: names joined by
// "/", none of them empty, "." or "..".
bool IsPlainRelativePath(std::string_view relative_path);

}  // namespace corvelle
