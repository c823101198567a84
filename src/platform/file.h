// A file opened for reading or writing, closed when the object goes away.
// Failures throw FileError whose message is the short cause that the
// album shows for a page ("File access denied", "Disk full", ...); callers
// that word their own message use the errno in FileError::code().
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/errors.h"

namespace corvelle {

// The album's wording of an errno value:
//   ENOENT, ENOTDIR                    -> "File not found"
//   ENAMETOOLONG, EINVAL, EILSEQ       -> "Invalid filename"
//   EMFILE, ENFILE                     -> "Too many open files"
//   EACCES, EPERM, EROFS, EISDIR, ETXTBSY -> "File access denied"
//   ENOSPC, EDQUOT                     -> "Disk full"
//   anything else                      -> "I/O error " + the number
std::string FileErrorText(int code);

// The system's own text for an errno value (strerror).
std::string SystemErrorText(int code);

class File {
 public:
  enum class Mode {
    kRead,    // existing file, read only (no locking)
    kCreate,  // create or truncate, write only
  };

  // Opens `path`; throws FileError(FileErrorText(errno), errno).
  File(const std::string& path, Mode mode);
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // Reads up to `size` bytes; returns the count read (0 at the end).
  std::size_t Read(void* buffer, std::size_t size);
  // Reads up to `size` bytes from `offset`, leaving the file's position
  // where it was; returns the count read (less only at the end).
  std::size_t ReadAt(std::int64_t offset, void* buffer, std::size_t size);
  // Writes all bytes or throws.
  void WriteAll(const void* buffer, std::size_t size);
  void Seek(std::int64_t position);
  std::int64_t Position() const;
  std::int64_t Size() const;
  // Closes now and reports a failure to close; the destructor closes silently.
  void Close();

 private:
  [[noreturn]] void Fail(int code) const;
  int fd_ = -1;
};

// How ReplaceFileContents treats the name it writes.
struct ReplaceOptions {
  // Refuse, before anything is written, a file at the name that this
  // process may not write, as opening it for writing would: FileError
  // "File access denied" (EACCES). A symbolic link at the name is judged by
  // itself, not by its target, and so is always replaced.
  bool keep_read_only = false;
  // Flush the new contents to the disk before the rename, so that after a
  // crash the name holds the old or the new contents, never an empty file.
  // Files that the next run makes anew anyway may leave it off.
  bool flush = true;
};

// Writes `bytes` to a new temporary file beside `path` (created with
// O_CREAT | O_EXCL | O_NOFOLLOW, so that no link is ever followed) and
// renames it over `path`. Whatever stood at the name, a symbolic link
// included, is replaced by a regular file; a link's target is untouched.
// A regular file replaced passes its permission bits (and, where the
// system allows, its owner and group) on to the new one. Throws
// FileError(FileErrorText(errno), errno); the name then holds what it held
// before and the temporary file is gone.
void ReplaceFileContents(const std::string& path, std::string_view bytes,
                         const ReplaceOptions& options = {});

// Puts at `path` a copy of the regular file `source` (its bytes and its
// modification time), in one step as ReplaceFileContents puts its bytes.
// Throws FileError as ReplaceFileContents does; a source that cannot be
// read is reported with the source's path.
void CopyFileReplacing(const std::string& source, const std::string& path);
// Puts at `path` a hard link to `source`, in one step. False, with nothing
// changed, when the two lie on different file systems or the file system
// keeps no hard links; throws FileError for any other failure.
bool LinkFileReplacing(const std::string& source, const std::string& path);
// Puts at `path` a symbolic link holding `target`, in one step. Throws
// FileError.
void SymbolicLinkReplacing(const std::string& target, const std::string& path);

// Whether `name` (a bare file name) is that of a temporary file of
// ReplaceFileContents: a run ended between writing one and renaming it
// leaves it behind.
bool IsTemporaryFileName(std::string_view name);

// Deletes the temporary files of ReplaceFileContents being written at this
// moment, on any thread. Async-signal-safe: for a handler that ends the
// process.
void RemoveTemporaryFilesInFlight() noexcept;

// True when `path` is a regular file (not a symbolic link) that holds
// exactly `bytes`; false when it differs or cannot be read.
bool FileHoldsExactly(const std::string& path, std::string_view bytes);

}  // namespace corvelle
