#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <atomic>
#include <random>
#include <vector>

#include "platform/paths.h"

namespace corvelle {

std::string FileErrorText(int code) {
  switch (code) {
    case ENOENT:
    case ENOTDIR:
      return "File not found";
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
      return "Invalid filename";
    case EMFILE:
    case ENFILE:
      return "Too many open files";
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return "File access denied";
    case ENOSPC:
    case EDQUOT:
      return "Disk full";
    default:
      return "I/O error " + std::to_string(code);
  }
}

std::string SystemErrorText(int code) { return std::strerror(code); }

File::File(const std::string& path, Mode mode) {
  // Reading opens without blocking, so that a FIFO waiting for a writer
  // cannot hang the program; it is refused below.
  int flags = mode == Mode::kRead ? (O_RDONLY | O_NONBLOCK) : (O_WRONLY | O_CREAT | O_TRUNC);
  do {
    fd_ = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) Fail(errno);
  if (mode == Mode::kRead) {
    struct stat st;
    int refused = 0;
    if (fstat(fd_, &st) == 0) {
      // A directory would fail later with EISDIR, a FIFO or socket would
      // block or end early: say so at once.
      if (S_ISDIR(st.st_mode)) refused = EISDIR;
      if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) refused = EACCES;
    }
    if (refused != 0) {
      ::close(fd_);
      fd_ = -1;
      Fail(refused);
    }
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  }
}

File::File(File&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

void File::Fail(int code) const { throw FileError(FileErrorText(code), code); }

std::size_t File::Read(void* buffer, std::size_t size) {
  auto* out = static_cast<char*>(buffer);
  std::size_t total = 0;
  while (total < size) {
    ssize_t n = ::read(fd_, out + total, size - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
    }
    if (n == 0) break;
    total += static_cast<std::size_t>(n);
  }
  return total;
}

void File::WriteAll(const void* buffer, std::size_t size) {
  const auto* in = static_cast<const char*>(buffer);
  while (size > 0) {
    ssize_t n = ::write(fd_, in, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
    }
    in += n;
    size -= static_cast<std::size_t>(n);
  }
}

std::size_t File::ReadAt(std::int64_t offset, void* buffer, std::size_t size) {
  auto* out = static_cast<char*>(buffer);
  std::size_t total = 0;
  while (total < size) {
    ssize_t n = ::pread(fd_, out + total, size - total, static_cast<off_t>(offset) + total);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
    }
    if (n == 0) break;
    total += static_cast<std::size_t>(n);
  }
  return total;
}

void File::Seek(std::int64_t position) {
  if (::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) Fail(errno);
}

std::int64_t File::Position() const {
  off_t pos = ::lseek(fd_, 0, SEEK_CUR);
  if (pos < 0) Fail(errno);
  return pos;
}

std::int64_t File::Size() const {
  struct stat st;
  if (fstat(fd_, &st) != 0) Fail(errno);
  return st.st_size;
}

void File::Close() {
  if (fd_ < 0) return;
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) Fail(errno);
}

namespace {

constexpr std::string_view kTemporarySuffix = ".corvelle-tmp";
constexpr std::size_t kRandomChars = 8;

// The temporary file's name beside `path`: hidden, with the name it stands
// for (shortened, so that a long name still leaves room), a random part and
// an ending of its own, so that it is never taken for a picture or a page
// and a later run knows it for a leftover.
std::string TemporaryName(const std::string& path, std::uint64_t random) {
  constexpr std::size_t kKeptNameBytes = 128;
  std::string name = FileNamePart(path).substr(0, kKeptNameBytes);
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string suffix;
  for (std::size_t i = 0; i < kRandomChars; ++i, random /= 36) suffix += kDigits[random % 36];
  return FolderPart(path) + "." + name + "." + suffix + std::string(kTemporarySuffix);
}

// The temporary files being written, for a signal handler to remove: fixed
// slots, so that the handler reads no memory that another thread frees.
// Should every slot be taken, a file goes unlisted; the next run's sweep
// of leftovers removes it.
struct InFlightSlot {
  static constexpr int kFree = 0, kFilling = 1, kListed = 2;
  std::atomic<int> state{kFree};
  char path[4096];
};
constexpr int kInFlightSlots = 256;
InFlightSlot in_flight[kInFlightSlots];

// Lists `path` in a free slot; null when none is free or the path does not
// fit.
InFlightSlot* ListInFlight(const std::string& path) {
  if (path.size() >= sizeof(InFlightSlot::path)) return nullptr;
  for (InFlightSlot& slot : in_flight) {
    int expected = InFlightSlot::kFree;
    if (!slot.state.compare_exchange_strong(expected, InFlightSlot::kFilling)) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.state.store(InFlightSlot::kListed);
    return &slot;
  }
  return nullptr;
}

void UnlistInFlight(InFlightSlot* slot) {
  if (slot) slot->state.store(InFlightSlot::kFree);
}

std::uint64_t RandomNumber() {
  thread_local std::mt19937_64 engine{std::random_device{}() ^
                                      (static_cast<std::uint64_t>(::getpid()) << 32)};
  return engine();
}

// A new temporary file beside a name, removed again unless it is renamed
// over the name.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& path) {
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      name_ = TemporaryName(path, RandomNumber());
      // Listed before it exists, so that a signal never finds the file
      // made but not listed; a name that turns out taken is unlisted again.
      listed_ = ListInFlight(name_);
      do {
        fd_ = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      } while (fd_ < 0 && errno == EINTR);
      if (fd_ >= 0) return;
      const int code = errno;
      UnlistInFlight(listed_);
      listed_ = nullptr;
      if (code != EEXIST) Fail(code);
    }
    Fail(EEXIST);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!renamed_) ::unlink(name_.c_str());
    UnlistInFlight(listed_);
  }

  // Gives the new file the permission bits, and where allowed the owner and
  // group, of the regular file it replaces.
  void TakeOverAttributes(const struct stat& old) {
    struct stat now;
    if (::fstat(fd_, &now) != 0) return;
    if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
      // Refused unless the process may give the file away; it keeps its own.
      [[maybe_unused]] int ignored = ::fchown(fd_, old.st_uid, old.st_gid);
    }
    // Only the permission bits: a set-user-ID bit is never passed on.
    ::fchmod(fd_, old.st_mode & 0777);
  }

  void WriteAll(std::string_view bytes) {
    const char* in = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
      ssize_t n = ::write(fd_, in, left);
      if (n < 0) {
        if (errno == EINTR) continue;
        Fail(errno);
      }
      in += n;
      left -= static_cast<std::size_t>(n);
    }
  }

  void Flush() {
    if (::fsync(fd_) != 0) Fail(errno);
  }

  void SetModified(const struct timespec& modified) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, modified};
    ::futimens(fd_, times);
  }

  void RenameOver(const std::string& path) {
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) Fail(errno);
    if (::rename(name_.c_str(), path.c_str()) != 0) Fail(errno);
    renamed_ = true;
  }

 private:
  [[noreturn]] static void Fail(int code) { throw FileError(FileErrorText(code), code); }

  std::string name_;
  int fd_ = -1;
  bool renamed_ = false;
  InFlightSlot* listed_ = nullptr;
};

}  // namespace

void ReplaceFileContents(const std::string& path, std::string_view bytes,
                         const ReplaceOptions& options) {
  if (path.empty()) throw FileError(FileErrorText(ENOENT), ENOENT);
  // The permission test of an open for writing: the file's own write
  // permission for the effective user, a link judged by itself.
  if (options.keep_read_only &&
      ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0 &&
      (errno == EACCES || errno == EPERM || errno == EROFS)) {
    int code = errno;
    throw FileError(FileErrorText(code), code);
  }
  struct stat old;
  const bool replaces_file = ::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);

  TemporaryFile temporary(path);
  if (replaces_file) temporary.TakeOverAttributes(old);
  temporary.WriteAll(bytes);
  if (options.flush) temporary.Flush();
  temporary.RenameOver(path);
}

namespace {

// A free temporary name beside `path` that `make` creates an entry at;
// `make` answers errno, 0 on success. The name is listed in flight until
// the caller renames it or removes it.
class TemporaryEntry {
 public:
  template <typename Make>
  TemporaryEntry(const std::string& path, Make make) {
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      name_ = TemporaryName(path, RandomNumber());
      listed_ = ListInFlight(name_);
      code_ = make(name_);
      if (code_ == 0) return;
      UnlistInFlight(listed_);
      listed_ = nullptr;
      if (code_ != EEXIST) return;
    }
  }
  TemporaryEntry(const TemporaryEntry&) = delete;
  TemporaryEntry& operator=(const TemporaryEntry&) = delete;
  ~TemporaryEntry() {
    if (code_ == 0 && !renamed_) ::unlink(name_.c_str());
    UnlistInFlight(listed_);
  }
  // errno of the last attempt to make the entry, 0 when it was made.
  int code() const { return code_; }
  void RenameOver(const std::string& path) {
    if (::rename(name_.c_str(), path.c_str()) != 0) {
      const int code = errno;
      throw FileError(FileErrorText(code), code);
    }
    renamed_ = true;
    // A rename between two links of one file does nothing: the name that
    // was to go stays, and goes here.
    struct stat from, to;
    if (::lstat(name_.c_str(), &from) == 0 && ::lstat(path.c_str(), &to) == 0 &&
        from.st_dev == to.st_dev && from.st_ino == to.st_ino)
      ::unlink(name_.c_str());
  }

 private:
  std::string name_;
  int code_ = EEXIST;
  bool renamed_ = false;
  InFlightSlot* listed_ = nullptr;
};

int ErrnoOf(int result) { return result == 0 ? 0 : errno; }

}  // namespace

void CopyFileReplacing(const std::string& source, const std::string& path) {
  int fd;
  do {
    fd = ::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int code = errno;
    throw FileError(FileErrorText(code), code, source);
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    throw FileError(FileErrorText(EINVAL), EINVAL, source);
  TemporaryFile temporary(path);
  std::vector<char> buffer(std::size_t{1} << 20);
  while (true) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      const int code = errno;
      throw FileError(FileErrorText(code), code, source);
    }
    if (n == 0) break;
    temporary.WriteAll(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
  }
  temporary.SetModified(st.st_mtim);
  temporary.RenameOver(path);
}

bool LinkFileReplacing(const std::string& source, const std::string& path) {
  TemporaryEntry entry(path, [&source](const std::string& name) {
    return ErrnoOf(::link(source.c_str(), name.c_str()));
  });
  const int code = entry.code();
  if (code == EXDEV || code == EPERM || code == EOPNOTSUPP || code == EMLINK) return false;
  if (code != 0) throw FileError(FileErrorText(code), code);
  entry.RenameOver(path);
  return true;
}

void SymbolicLinkReplacing(const std::string& target, const std::string& path) {
  TemporaryEntry entry(path, [&target](const std::string& name) {
    return ErrnoOf(::symlink(target.c_str(), name.c_str()));
  });
  if (entry.code() != 0) throw FileError(FileErrorText(entry.code()), entry.code());
  entry.RenameOver(path);
}

bool FileHoldsExactly(const std::string& path, std::string_view bytes) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::uint64_t>(st.st_size) != bytes.size())
    return false;
  std::array<char, 65536> buffer;
  std::size_t offset = 0;
  // One byte more than expected is asked for, so that a file that has grown
  // since it was measured is noticed.
  while (true) {
    const std::size_t wanted = std::min(buffer.size(), bytes.size() - offset + 1);
    ssize_t n = ::read(fd, buffer.data(), wanted);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    const auto count = static_cast<std::size_t>(n);
    if (count == 0) return offset == bytes.size();
    if (count > bytes.size() - offset ||
        bytes.compare(offset, count, std::string_view(buffer.data(), count)) != 0)
      return false;
    offset += count;
  }
}

bool IsTemporaryFileName(std::string_view name) {
  // "." + at least one byte of a name + "." + the random part + the ending.
  const std::size_t tail = 1 + kRandomChars + kTemporarySuffix.size();
  return name.size() >= 2 + tail && name.front() == '.' && name.ends_with(kTemporarySuffix) &&
         name[name.size() - tail] == '.';
}

void RemoveTemporaryFilesInFlight() noexcept {
  for (InFlightSlot& slot : in_flight) {
    if (slot.state.load() == InFlightSlot::kListed) ::unlink(slot.path);
  }
}

}  // namespace corvelle
