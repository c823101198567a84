/*
 * Implements the bounded reads. Every read goes through Take, which either hands out a pointer to
 * enough bytes and advances past them, or jumps to the end and marks the reader as run out. The
 * typed reads then apply the matching byte-order load, or return 0.
 */
#include "image/byte_reader.h"

#include <algorithm>

namespace corvelle {

const std::uint8_t* ByteReader::Take(std::size_t count) {
  // Comparing against remaining() avoids adding count to position_, which could overflow for a
  // huge count. With 3 bytes left, ReadLe32 moves the position to the end and returns 0.
  if (count > remaining()) {
    position_ = bytes_.size();
    ran_out_ = true;
    return nullptr;
  }
  const std::uint8_t* first = bytes_.data() + position_;
  position_ += count;
  return first;
}

template <typename T>
T ByteReader::ReadWith(T (*load)(const std::uint8_t*)) {
  const std::uint8_t* p = Take(sizeof(T));
  return p ? load(p) : T{0};
}

std::uint8_t ByteReader::ReadU8() {
  return ReadWith<std::uint8_t>([](const std::uint8_t* p) { return *p; });
}

std::uint16_t ByteReader::ReadLe16() { return ReadWith(LoadLe16); }
std::uint32_t ByteReader::ReadLe32() { return ReadWith(LoadLe32); }
std::uint16_t ByteReader::ReadBe16() { return ReadWith(LoadBe16); }
std::uint32_t ByteReader::ReadBe32() { return ReadWith(LoadBe32); }

std::span<const std::uint8_t> ByteReader::ReadBytes(std::size_t count) {
  const std::uint8_t* p = Take(count);
  return p ? std::span<const std::uint8_t>(p, count) : std::span<const std::uint8_t>();
}

void ByteReader::Skip(std::size_t count) { Take(count); }

// An offset past the end is clamped to the end, and ran_out_ keeps its value, so a seek neither
// sets nor clears it.
void ByteReader::Seek(std::size_t offset) { position_ = std::min(offset, bytes_.size()); }

}  // namespace corvelle
