/*
 * Lists and inspects directory entries through POSIX calls and maps each entry's kind to attribute
 * bits: a leading dot adds hidden; a directory, a regular file or anything else adds directory,
 * archive or system; a missing owner-write bit adds read-only. Listings skip . and .., sort with
 * ListingOrderLess and throw Error when the directory cannot be read; the other functions wrap
 * calls such as stat, realpath, pathconf and mkdir.
 */
#include "platform/directory.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/errors.h"
#include "platform/file.h"
#include "platform/paths.h"

namespace corvelle {

namespace {

// Letters are compared through AsciiUpper so that the listing order ignores ASCII case.
unsigned char Folded(char c) { return static_cast<unsigned char>(AsciiUpper(c)); }

std::uint32_t AttributesOf(const std::string& path, const char* name) {
  std::uint32_t attributes = 0;
  if (name[0] == '.') attributes |= kAttrHidden;
  struct stat st;
  // stat follows links; when it fails, as for a dangling link, lstat reads the link itself, and an
  // entry neither call can read is system.
  if (stat(path.c_str(), &st) != 0 && lstat(path.c_str(), &st) != 0)
    return attributes | kAttrSystem;
  if (S_ISDIR(st.st_mode)) {
    attributes |= kAttrDirectory;
  } else if (S_ISREG(st.st_mode)) {
    attributes |= kAttrArchive;
  } else {
    attributes |= kAttrSystem;
  }
  // Only the owner's write bit counts, not whether this process may write.
  if ((st.st_mode & S_IWUSR) == 0) attributes |= kAttrReadOnly;
  return attributes;
}

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

// Case-folded bytes decide first, then length, then raw bytes: "a.txt" sorts before "b", "b"
// before "B.txt" because their common part folds equal and the shorter wins, and "A" before "a" by
// raw byte.
bool ListingOrderLess(const std::string& a, const std::string& b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = Folded(a[i]);
    unsigned char y = Folded(b[i]);
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;  // same name but for letter case: the raw bytes decide
}

namespace {

// The attributes of an entry whose kind the listing told: what AttributesOf
// gives, but the read-only bit.
std::uint32_t KindAttributes(const char* name, unsigned char type) {
  const std::uint32_t hidden = name[0] == '.' ? std::uint32_t{kAttrHidden} : 0;
  if (type == DT_DIR) return hidden | kAttrDirectory;
  if (type == DT_REG) return hidden | kAttrArchive;
  return hidden | kAttrSystem;
}

std::vector<DirEntry> ListEntries(const std::string& folder, bool read_only_bit) {
  std::string path = folder.empty() ? "." : folder;
  std::unique_ptr<DIR, DirCloser> dir(opendir(path.c_str()));
  if (!dir) {
    int err = errno;
    throw Error("Cannot read directory \"" + path + "\". " + std::strerror(err));
  }
  std::vector<DirEntry> entries;
  // readdir returns null both at the end and on failure, so errno is cleared before each call and
  // tested after the loop to tell them apart.
  errno = 0;
  while (dirent* entry = readdir(dir.get())) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    const unsigned char type = entry->d_type;
    // The reported kind is trusted only when the read-only bit is not needed and it names a real
    // kind; links and DT_UNKNOWN, which a filesystem may report for any entry, still get a stat.
    const bool told = !read_only_bit && type != DT_LNK && type != DT_UNKNOWN;
    entries.push_back({entry->d_name, told ? KindAttributes(entry->d_name, type)
                                           : AttributesOf(JoinPath(folder, entry->d_name),
                                                          entry->d_name)});
    errno = 0;
  }
  if (errno != 0) {
    int err = errno;
    throw Error("Cannot read directory \"" + path + "\". " + std::strerror(err));
  }
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return ListingOrderLess(a.name, b.name); });
  return entries;
}

}  // namespace

std::vector<DirEntry> ListDirectory(const std::string& folder) { return ListEntries(folder, true); }

std::vector<DirEntry> ListDirectoryKinds(const std::string& folder) {
  std::vector<DirEntry> entries = ListEntries(folder, false);
  // The bit is cleared on stat'ed entries too, so no entry of this listing carries it.
  for (DirEntry& entry : entries) entry.attributes &= ~std::uint32_t{kAttrReadOnly};
  return entries;
}

std::optional<DirEntry> FindDirEntry(const std::string& folder, const std::string& name) {
  // Only one name component is looked up: empty, dot names and anything with a slash give nothing.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
    return std::nullopt;
  std::string path = JoinPath(folder, name);
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return std::nullopt;
  return DirEntry{name, AttributesOf(path, name.c_str())};
}

bool DirectoryExists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileExists(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DeleteFileIfPossible(const std::string& path) { return unlink(path.c_str()) == 0; }

bool RemoveEmptyFolder(const std::string& path) { return rmdir(path.c_str()) == 0; }

bool FolderIsEmpty(const std::string& path) {
  DIR* dir = opendir(path.c_str());
  if (!dir) return false;
  bool empty = true;
  while (const dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      empty = false;
      break;
    }
  }
  closedir(dir);
  return empty;
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat st;
  if (stat(path.empty() ? "." : path.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::optional<std::int64_t> RegularFileModified(const std::string& path, bool follow_links) {
  struct stat st;
  const int result = follow_links ? stat(path.c_str(), &st) : lstat(path.c_str(), &st);
  if (result != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}

std::optional<FileStamp> StampOf(const std::string& path, bool follow_links) {
  struct stat st;
  const int result = follow_links ? stat(path.c_str(), &st) : lstat(path.c_str(), &st);
  if (result != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  auto nanoseconds = [](const struct timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
  };
  return FileStamp{static_cast<std::uint64_t>(st.st_size), nanoseconds(st.st_mtim),
                   nanoseconds(st.st_ctim), static_cast<std::uint64_t>(st.st_dev),
                   static_cast<std::uint64_t>(st.st_ino)};
}

bool IsSymbolicLink(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::optional<std::string> RealPath(const std::string& path) {
  struct FreeText {
    void operator()(char* text) const { std::free(text); }
  };
  // realpath with a null buffer allocates the result, which FreeText hands to free.
  std::unique_ptr<char, FreeText> resolved(realpath(path.empty() ? "." : path.c_str(), nullptr));
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

std::size_t LongestFileName(const std::string& folder) {
  const long longest = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  // 255 when pathconf gives no limit or fails.
  return longest > 0 ? static_cast<std::size_t>(longest) : 255;
}

void CreateFolders(const std::string& path, unsigned mode) {
  std::string::size_type end = 0;
  while (end != std::string::npos) {
    // Each pass takes the prefix before the next slash, then the whole path: for "a/b/c" mkdir
    // runs on "a", "a/b" and "a/b/c"; searching from end + 1 skips a leading slash, so "/x" yields
    // "/x" and not an empty name.
    end = path.find('/', end + 1);
    const std::string part = path.substr(0, end);
    if (mkdir(part.c_str(), static_cast<mode_t>(mode)) == 0) continue;
    int code = errno;
    struct stat st;
    if (code == EEXIST) {
      // An existing directory passes; an existing non-directory fails as ENOTDIR.
      if (stat(part.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
      code = ENOTDIR;
    }
    throw FileError("Cannot create folder \"" + path + "\". " + SystemErrorText(code), code);
  }
}

}  // namespace corvelle
