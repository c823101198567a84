/*
 * Checks that ExifOrientation reads the orientation tag from Exif blocks made by
 * test::OrientationExif, in either byte order, and falls back to upright for any block that is
 * cut, mistyped, misplaced or out of range. A seeded random test then damages a sound block many
 * times and checks that the answer always stays among the eight orientations.
 */
#include "codecs/exif_orientation.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/exif.h"

namespace corvelle {
namespace {

using test::ExifBytes;
using test::OrientationExif;

// Adapts an ExifBytes block to the pointer-and-size form that ExifOrientation takes.
Orientation Read(const ExifBytes& bytes) { return ExifOrientation(bytes.data(), bytes.size()); }

TEST(ExifOrientation, ReadsTheTagInEitherByteOrder) {
  for (int value = 1; value <= 8; ++value) {
    EXPECT_EQ(Read(OrientationExif(value)), static_cast<Orientation>(value)) << value;
    EXPECT_EQ(Read(OrientationExif(value, true)), static_cast<Orientation>(value)) << value;
  }
}

// Whatever is wrong with the block, the picture is shown as stored.
TEST(ExifOrientation, AnythingButASoundTagMeansUpright) {
  const ExifBytes sound = OrientationExif(6);
  auto changed = [&](std::size_t at, std::uint8_t value) {
    ExifBytes bytes = sound;
    bytes[at] = value;
    return bytes;
  };
  auto cut = [&](std::size_t size) { return ExifBytes(sound.begin(), sound.begin() + size); };
  // Offsets into the block: 6 the TIFF header, 14 the entry count, 16 the
  // tag, 18 its type, 20 its count, 24 its value.
  const std::vector<std::pair<const char*, ExifBytes>> cases = {
      {"empty", {}},
      {"name only", cut(6)},
      {"not Exif", changed(0, 'X')},
      {"no byte order", changed(6, 'X')},
      {"cut in the directory", cut(20)},
      {"cut in the value", cut(25)},
      {"another tag", changed(17, 0x13)},
      {"a LONG value", changed(19, 4)},
      {"no values", changed(23, 0)},
      {"directory past the end", changed(13, 0xF0)},
      {"value 0", OrientationExif(0)},
      {"value 9", OrientationExif(9)},
      {"value 0x106", OrientationExif(0x106)},
  };
  for (const auto& [name, bytes] : cases) {
    EXPECT_EQ(Read(bytes), Orientation::kUpright) << name;
  }
  // A null pointer with a nonzero size must still give upright.
  EXPECT_EQ(ExifOrientation(nullptr, 100), Orientation::kUpright);
}

TEST(ExifOrientation, SurvivesRandomDamage) {
  // The fixed seed makes every run apply the same damage, so a failure can be repeated.
  std::mt19937 random(11);
  const ExifBytes sound = OrientationExif(3);
  for (int round = 0; round < 2000; ++round) {
    ExifBytes bytes = sound;
    // The index is 6 plus a remainder below size minus 6, so the damage always lands in the block
    // from its TIFF header on and leaves the leading name untouched.
    for (int i = 0; i < 3; ++i)
      bytes[6 + random() % (bytes.size() - 6)] = static_cast<std::uint8_t>(random());
    const Orientation orientation = Read(bytes);
    // Whatever the three changed bytes are, the result must be one of the eight orientation
    // values.
    EXPECT_GE(static_cast<int>(orientation), 1);
    EXPECT_LE(static_cast<int>(orientation), 8);
  }
}

}  // namespace
}  // namespace corvelle
