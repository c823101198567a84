// Byte streams: the interface that codecs read from and write to, with a
// file stream and a memory stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file.h"

namespace corvelle {

class Stream {
 public:
  virtual ~Stream() = default;
  // Reads up to `count` bytes; returns the count read (less only at the
  // end). A device failure throws FileError "Stream read error".
  virtual std::size_t Read(void* buffer, std::size_t count) = 0;
  // Writes up to `count` bytes; returns the count written.
  virtual std::size_t Write(const void* buffer, std::size_t count) = 0;
  virtual std::int64_t Position() const = 0;
  // A negative position fails with FileError "Stream seek error"; a
  // position past the end is allowed (reads there return 0 bytes).
  virtual void SetPosition(std::int64_t position) = 0;
  virtual std::int64_t Size() const = 0;

  // Reads exactly `count` bytes or throws FileError "Stream read error".
  void ReadBuffer(void* buffer, std::size_t count);
  // Writes all bytes or throws FileError "Stream write error".
  void WriteBuffer(const void* buffer, std::size_t count);
};

class MemoryStream : public Stream {
 public:
  MemoryStream() = default;
  explicit MemoryStream(std::vector<std::uint8_t> bytes) : data_(std::move(bytes)) {}
  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Position() const override { return position_; }
  void SetPosition(std::int64_t position) override;
  std::int64_t Size() const override { return static_cast<std::int64_t>(data_.size()); }

  const std::vector<std::uint8_t>& Data() const { return data_; }
  std::vector<std::uint8_t>& Data() { return data_; }

 private:
  std::vector<std::uint8_t> data_;
  std::int64_t position_ = 0;
};

// A file as a stream. Opened for reading, it reads ahead in pieces of
// kReadAhead bytes and keeps its position itself, so that a reader that
// takes a few bytes at a time (a header, a segment) costs the system a read
// per piece rather than per call, and asking for the position costs none.
class FileStream : public Stream {
 public:
  enum class Mode { kOpenRead, kCreate };
  static constexpr std::size_t kReadAhead = 64 * 1024;
  // Fails with FileError `Cannot open file "NAME". REASON` (kOpenRead) or
  // `Cannot create file "NAME". REASON` (kCreate), REASON the system's text.
  FileStream(const std::string& path, Mode mode);
  std::size_t Read(void* buffer, std::size_t count) override;
  std::size_t Write(const void* buffer, std::size_t count) override;
  std::int64_t Position() const override;
  void SetPosition(std::int64_t position) override;
  std::int64_t Size() const override;

 private:
  static File Open(const std::string& path, Mode mode);
  // Reads the piece that holds position_ into the buffer; false at the end.
  bool Fill();

  File file_;
  bool reading_;
  std::int64_t position_ = 0;       // reading only: where the next read starts
  std::vector<std::uint8_t> ahead_;  // the bytes read ahead, from ahead_start_
  std::int64_t ahead_start_ = 0;
};

}  // namespace corvelle
