// Reading the fixed-size integers of a file format from bytes in memory:
// little- and big-endian loads from a byte pointer, and ByteReader, a cursor
// over a span of bytes that never reads past its end and says when the bytes
// ran out. For the headers and segments that a codec has read into memory;
// it is not a stream (image/stream.h reads files) and knows no format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace corvelle {

// The integer at `p`, least significant byte first (BMP, Intel TIFF); `p`
// must point at 2 (or 4) readable bytes.
inline std::uint16_t LoadLe16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t LoadLe32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}

// The integer at `p`, most significant byte first (JPEG, Motorola TIFF).
inline std::uint16_t LoadBe16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

inline std::uint32_t LoadBe32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

// A read position in bytes that it does not own (they must outlive it).
// Each read takes its bytes at the position and moves past them. A read
// that needs more bytes than remain takes none: it returns 0 (or an empty
// span), leaves the position at the end and sets ran_out(), so that a
// parser can read a run of fields and ask once whether they were all there.
class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::uint8_t ReadU8();
  std::uint16_t ReadLe16();
  std::uint32_t ReadLe32();
  std::uint16_t ReadBe16();
  std::uint32_t ReadBe32();
  // The next `count` bytes, in place.
  std::span<const std::uint8_t> ReadBytes(std::size_t count);
  // Passes over `count` bytes.
  void Skip(std::size_t count);
  // Moves to `offset` from the first byte; an offset past the end leaves
  // nothing to read, which by itself is not running out.
  void Seek(std::size_t offset);

  std::size_t position() const { return position_; }
  std::size_t remaining() const { return bytes_.size() - position_; }
  // True once a read or a skip asked for more bytes than remained.
  bool ran_out() const { return ran_out_; }

 private:
  // The first of the next `count` bytes, moving past them; null when fewer
  // remain.
  const std::uint8_t* Take(std::size_t count);
  // What `load` makes of the next sizeof(T) bytes; 0 when fewer remain.
  template <typename T>
  T ReadWith(T (*load)(const std::uint8_t*));

  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
  bool ran_out_ = false;
};

}  // namespace corvelle
