#include "image/byte_reader.h"

#include <algorithm>

namespace corvelle {

const std::uint8_t* ByteReader::Take(std::size_t count) {
  if (count > remaining()) {
    position_ = bytes_.size();
    ran_out_ = true;
    return nullptr;
  }
  const std::uint8_t* first = bytes_.data() + position_;
  position_ += count;
  return first;
}

std::uint8_t ByteReader::ReadU8() {
  const std::uint8_t* p = Take(1);
  return p ? *p : 0;
}

std::uint16_t ByteReader::ReadLe16() {
  const std::uint8_t* p = Take(2);
  return p ? LoadLe16(p) : 0;
}

std::uint32_t ByteReader::ReadLe32() {
  const std::uint8_t* p = Take(4);
  return p ? LoadLe32(p) : 0;
}

std::uint16_t ByteReader::ReadBe16() {
  const std::uint8_t* p = Take(2);
  return p ? LoadBe16(p) : 0;
}

std::uint32_t ByteReader::ReadBe32() {
  const std::uint8_t* p = Take(4);
  return p ? LoadBe32(p) : 0;
}

std::span<const std::uint8_t> ByteReader::ReadBytes(std::size_t count) {
  const std::uint8_t* p = Take(count);
  return p ? std::span<const std::uint8_t>(p, count) : std::span<const std::uint8_t>();
}

void ByteReader::Skip(std::size_t count) { Take(count); }

void ByteReader::Seek(std::size_t offset) { position_ = std::min(offset, bytes_.size()); }

}  // namespace corvelle
