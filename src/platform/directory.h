// Directory listing with Windows-style attributes and order, and the few
// existence tests and deletions the album needs.
//
// The listing imposes the order that NTFS gives: names compared byte by byte
// with ASCII a-z taken as A-Z, ties broken by the raw bytes. "." and ".." are
// never returned. Attributes map POSIX onto the Windows bits:
//   directory  the entry is a directory (symbolic links followed)
//   hidden     the name starts with "."
//   read-only  the owner has no write permission
//   archive    every regular file
//   system     anything that is neither a regular file nor a directory
// The normal-file bit 0x80 never occurs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvelle {

enum FileAttribute : std::uint32_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
  kAttrNormal = 0x80,
};

struct DirEntry {
  std::string name;         // bare name, no folder part
  std::uint32_t attributes; // FileAttribute bits
};

// True when `a` comes before `b` in the listing order.
bool ListingOrderLess(const std::string& a, const std::string& b);

// Every entry of `folder` ("" means the current directory), in listing order.
// Throws Error naming the folder when it cannot be read.
std::vector<DirEntry> ListDirectory(const std::string& folder);
// ListDirectory without the read-only bit, which takes a stat of every
// entry: the kind of each entry comes with the listing itself, so only
// links (and entries of file systems that do not tell) are looked at.
std::vector<DirEntry> ListDirectoryKinds(const std::string& folder);

// The entry `name` of `folder` ("" means the current directory) with its
// attributes, as ListDirectory would give it; nothing when there is no such
// entry (or `name` is empty, ".", ".." or holds a delimiter).
std::optional<DirEntry> FindDirEntry(const std::string& folder, const std::string& name);

bool DirectoryExists(const std::string& path);
bool FileExists(const std::string& path);  // any non-directory entry

// mkdir -p: makes each missing folder of `path` with `mode` (less the
// umask); folders that exist already are left as they are. Throws FileError
// `Cannot create folder "PATH". REASON` (the system's text; a file where a
// folder should be gives "Not a directory").
void CreateFolders(const std::string& path, unsigned mode = 0777);

// Deletes a file; returns false when it could not be deleted.
bool DeleteFileIfPossible(const std::string& path);

// Identity of a directory (device and inode, links followed), used to notice
// a folder reached again through a link.
struct FileIdentity {
  std::uint64_t device;
  std::uint64_t inode;
  bool operator==(const FileIdentity&) const = default;
  auto operator<=>(const FileIdentity&) const = default;
};
std::optional<FileIdentity> IdentityOf(const std::string& path);

// The last modification time of `path`, in nanoseconds since the epoch,
// when it is a regular file; nothing otherwise. With `follow_links` false a
// symbolic link is no regular file.
std::optional<std::int64_t> RegularFileModified(const std::string& path, bool follow_links);

// What a run notes of a regular file to tell later, from a stat alone,
// whether it is still the same file with the same contents: no tool sets
// the status-change time back, so a file rewritten or restored with its
// old modification time (cp -p, touch -r, tar x) still reads as changed.
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileStamp&) const = default;
};

// The stamp of `path` when it is a regular file (with `follow_links` false,
// a symbolic link is none); nothing otherwise or when it cannot be read.
std::optional<FileStamp> StampOf(const std::string& path, bool follow_links);

// True when `path` names a symbolic link (whatever it points to).
bool IsSymbolicLink(const std::string& path);

// The path with every link, "." and ".." resolved; nothing when it does not
// exist or cannot be resolved.
std::optional<std::string> RealPath(const std::string& path);

// Removes the folder `path` when it is empty; false when it is not, or
// cannot be removed.
bool RemoveEmptyFolder(const std::string& path);
// Whether `path` is a folder with no entries; false also when it cannot be
// listed.
bool FolderIsEmpty(const std::string& path);

// The longest file name that `folder`'s file system takes, in bytes (255
// when the system does not say).
std::size_t LongestFileName(const std::string& folder);

}  // namespace corvelle
