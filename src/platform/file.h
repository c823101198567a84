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

// Writes `bytes` to a temporary file beside `path`, flushes it to disk and
// renames it over `path`, so that a failure never leaves a truncated file.
// Throws FileError; on failure the old file is untouched.
void ReplaceFileContents(const std::string& path, std::string_view bytes);

}  // namespace corvelle
