// The pixel readers and writers of each storage depth, on one stored row.
// Image picks one pair per image; the drawing loops call them directly
// where the depth is known, so the compiler can inline them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvelle::pixels {

inline std::uint32_t ReadMono(const std::uint8_t* row, int x) {
  return (row[x >> 3] >> (7 - (x & 7))) & 1u;
}

inline void WriteMono(std::uint8_t* row, int x, std::uint32_t value) {
  auto mask = static_cast<std::uint8_t>(0x80u >> (x & 7));
  if (value > 0)
    row[x >> 3] |= mask;
  else
    row[x >> 3] &= static_cast<std::uint8_t>(~mask);
}

inline std::uint32_t ReadNibble(const std::uint8_t* row, int x) {
  std::uint8_t b = row[x >> 1];
  return (x & 1) ? (b & 0x0Fu) : (b >> 4);
}

inline void WriteNibble(std::uint8_t* row, int x, std::uint32_t value) {
  std::uint8_t& b = row[x >> 1];
  auto v = static_cast<std::uint8_t>(value & 0x0Fu);
  b = (x & 1) ? static_cast<std::uint8_t>((b & 0xF0) | v)
              : static_cast<std::uint8_t>((b & 0x0F) | (v << 4));
}

inline std::uint32_t ReadByte(const std::uint8_t* row, int x) { return row[x]; }

inline void WriteByte(std::uint8_t* row, int x, std::uint32_t value) {
  row[x] = static_cast<std::uint8_t>(value);
}

inline std::uint32_t ReadRgb(const std::uint8_t* row, int x) {
  const std::uint8_t* p = row + 3 * static_cast<std::ptrdiff_t>(x);
  return p[0] | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16);
}

inline void WriteRgb(std::uint8_t* row, int x, std::uint32_t value) {
  std::uint8_t* p = row + 3 * static_cast<std::ptrdiff_t>(x);
  p[0] = static_cast<std::uint8_t>(value);
  p[1] = static_cast<std::uint8_t>(value >> 8);
  p[2] = static_cast<std::uint8_t>(value >> 16);
}

}  // namespace corvelle::pixels
