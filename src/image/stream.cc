/*
 * Implements the streams: ReadBuffer and WriteBuffer turn a short Read or Write into FileError,
 * the memory stream grows its vector as it is written, and the file stream depends on its mode.
 * Opened for reading, it keeps its own position and serves reads from a piece refilled at that
 * position with positioned reads; created for writing, it passes writes, reads and seeks to the
 * File and its position.
 */
#include "image/stream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "image/errors.h"

namespace corvelle {
namespace {

[[noreturn]] void SeekFailed() { throw FileError("Stream seek error"); }

}  // namespace

void Stream::ReadBuffer(void* buffer, std::size_t count) {
  // A zero count never reaches Read; any short read, end of data included, becomes the error.
  if (count != 0 && Read(buffer, count) != count) throw FileError("Stream read error");
}

void Stream::WriteBuffer(const void* buffer, std::size_t count) {
  if (count != 0 && Write(buffer, count) != count) throw FileError("Stream write error");
}

std::size_t MemoryStream::Read(void* buffer, std::size_t count) {
  auto size = static_cast<std::int64_t>(data_.size());
  // A position at or past the end, which SetPosition allows, reads nothing.
  if (position_ >= size || count == 0) return 0;
  auto available = static_cast<std::uint64_t>(size - position_);
  auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count, available));
  std::memcpy(buffer, data_.data() + position_, n);
  position_ += static_cast<std::int64_t>(n);
  return n;
}

std::size_t MemoryStream::Write(const void* buffer, std::size_t count) {
  if (count == 0) return 0;
  // The end position must fit int64; a write that would pass it reports nothing written instead of
  // wrapping.
  if (count > static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max() - position_))
    return 0;
  auto end = static_cast<std::uint64_t>(position_) + count;
  try {
    // A position past the end leaves a gap of zero bytes.
    if (end > data_.size()) data_.resize(static_cast<std::size_t>(end));
  } catch (const std::bad_alloc&) {
    // An allocation failure reports nothing written, which WriteBuffer turns into "Stream write
    // error".
    return 0;
  } catch (const std::length_error&) {
    return 0;
  }
  std::memcpy(data_.data() + position_, buffer, count);
  position_ = static_cast<std::int64_t>(end);
  return count;
}

void MemoryStream::SetPosition(std::int64_t position) {
  if (position < 0) SeekFailed();
  position_ = position;
}

FileStream::FileStream(const std::string& path, Mode mode)
    : file_(Open(path, mode)), reading_(mode == Mode::kOpenRead) {}

File FileStream::Open(const std::string& path, Mode mode) {
  try {
    return File(path, mode == Mode::kOpenRead ? File::Mode::kRead : File::Mode::kCreate);
  } catch (const FileError& e) {
    std::string what = mode == Mode::kOpenRead ? "Cannot open file \"" : "Cannot create file \"";
    throw FileError(what + path + "\". " + SystemErrorText(e.code()));
  }
}

bool FileStream::Fill() {
  // The old piece is dropped and up to kReadAhead bytes are read at position_; the vector shrinks
  // to what ReadAt returned, so an empty piece means end of file.
  ahead_.resize(kReadAhead);
  ahead_start_ = position_;
  try {
    ahead_.resize(file_.ReadAt(position_, ahead_.data(), kReadAhead));
  } catch (const FileError&) {
    ahead_.clear();
    throw FileError("Stream read error");
  }
  return !ahead_.empty();
}

std::size_t FileStream::Read(void* buffer, std::size_t count) {
  if (!reading_) {
    try {
      return file_.Read(buffer, count);
    } catch (const FileError&) {
      throw FileError("Stream read error");
    }
  }
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    // This is where position_ falls in the current piece: with ahead_start_ 0 and 65536 bytes
    // held, position_ 65540 gives offset 65540, past the piece, so a small read refills from
    // 65540.
    const std::int64_t offset = position_ - ahead_start_;
    if (offset >= 0 && offset < static_cast<std::int64_t>(ahead_.size())) {
      const std::size_t take =
          std::min(count - done, ahead_.size() - static_cast<std::size_t>(offset));
      std::memcpy(out + done, ahead_.data() + offset, take);
      done += take;
      position_ += static_cast<std::int64_t>(take);
    } else if (count - done >= kReadAhead) {
      // A large read goes straight to the caller.
      std::size_t got;
      try {
        got = file_.ReadAt(position_, out + done, count - done);
      } catch (const FileError&) {
        throw FileError("Stream read error");
      }
      done += got;
      position_ += static_cast<std::int64_t>(got);
      // The direct read is not retried, so Read returns whatever ReadAt gave.
      break;
    } else if (!Fill()) {
      break;
    }
  }
  return done;
}

std::size_t FileStream::Write(const void* buffer, std::size_t count) {
  // A failed write reports nothing written, which WriteBuffer turns into
  // "Stream write error".
  try {
    file_.WriteAll(buffer, count);
    return count;
  } catch (const FileError&) {
    return 0;
  }
}

std::int64_t FileStream::Position() const { return reading_ ? position_ : file_.Position(); }

void FileStream::SetPosition(std::int64_t position) {
  if (position < 0) SeekFailed();
  if (reading_) {
    position_ = position;
    return;
  }
  try {
    file_.Seek(position);
  } catch (const FileError&) {
    SeekFailed();
  }
}

std::int64_t FileStream::Size() const { return file_.Size(); }

}  // namespace corvelle
