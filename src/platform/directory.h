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

// The entry `name` of `folder` ("" means the current directory) with its
// attributes, as ListDirectory would give it; nothing when there is no such
// entry (or `name` is empty, ".", ".." or holds a delimiter).
std::optional<DirEntry> FindDirEntry(const std::string& folder, const std::string& name);

bool DirectoryExists(const std::string& path);
bool FileExists(const std::string& path);  // any non-directory entry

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

}  // namespace corvelle
