#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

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

void ReplaceFileContents(const std::string& path, std::string_view bytes) {
  std::string temp = path + ".tmp-XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    int code = errno;
    throw FileError(FileErrorText(code), code);
  }
  auto fail = [&](int code) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw FileError(FileErrorText(code), code);
  };
  // mkstemp creates the file 0600; give it the usual permissions.
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  const char* in = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, in, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    in += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) fail(errno);
  if (::close(fd) != 0) {
    int code = errno;
    ::unlink(temp.c_str());
    throw FileError(FileErrorText(code), code);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    int code = errno;
    ::unlink(temp.c_str());
    throw FileError(FileErrorText(code), code);
  }
}

}  // namespace corvelle
