#include "image/byte_reader.h"

#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace corvelle {
namespace {

const std::vector<std::uint8_t> kBytes = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};

TEST(ByteOrder, LoadsEitherByteOrder) {
  EXPECT_EQ(LoadLe16(kBytes.data()), 0x3412);
  EXPECT_EQ(LoadBe16(kBytes.data()), 0x1234);
  EXPECT_EQ(LoadLe32(kBytes.data()), 0x78563412u);
  EXPECT_EQ(LoadBe32(kBytes.data()), 0x12345678u);
  // The top bit of every byte survives the widening.
  EXPECT_EQ(LoadLe32(kBytes.data() + 4), 0xF0DEBC9Au);
  EXPECT_EQ(LoadBe32(kBytes.data() + 4), 0x9ABCDEF0u);
  EXPECT_EQ(LoadLe16(kBytes.data() + 6), 0xF0DE);
}

TEST(ByteReader, ReadsFieldsInTurn) {
  ByteReader in(kBytes);
  EXPECT_EQ(in.ReadU8(), 0x12);
  EXPECT_EQ(in.ReadBe16(), 0x3456);
  in.Skip(1);
  EXPECT_EQ(in.ReadLe32(), 0xF0DEBC9Au);
  EXPECT_EQ(in.remaining(), 0u);
  EXPECT_FALSE(in.ran_out());

  in.Seek(2);
  EXPECT_EQ(in.ReadLe16(), 0x7856);
  EXPECT_EQ(in.ReadBe32(), 0x9ABCDEF0u);
  in.Seek(1);
  const std::span<const std::uint8_t> two = in.ReadBytes(2);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two.data(), kBytes.data() + 1);
  EXPECT_EQ(in.position(), 3u);
  EXPECT_FALSE(in.ran_out());
}

// A read that needs more than remains takes nothing, gives 0 and leaves the
// reader at the end, out of bytes for good; the bytes it could not take
// stay unread.
TEST(ByteReader, RunningOutGivesZeroAndSaysSo) {
  struct Case {
    const char* name;
    std::size_t start;
    std::uint32_t (*read)(ByteReader&);
  };
  const Case cases[] = {
      {"u8 at the end", 8, [](ByteReader& in) -> std::uint32_t { return in.ReadU8(); }},
      {"le16 one short", 7, [](ByteReader& in) -> std::uint32_t { return in.ReadLe16(); }},
      {"be16 one short", 7, [](ByteReader& in) -> std::uint32_t { return in.ReadBe16(); }},
      {"le32 three short", 5, [](ByteReader& in) -> std::uint32_t { return in.ReadLe32(); }},
      {"be32 one short", 5, [](ByteReader& in) -> std::uint32_t { return in.ReadBe32(); }},
      {"bytes one short", 4,
       [](ByteReader& in) -> std::uint32_t {
         return static_cast<std::uint32_t>(in.ReadBytes(5).size());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ByteReader in(kBytes);
    in.Seek(c.start);
    EXPECT_EQ(c.read(in), 0u);
    EXPECT_TRUE(in.ran_out());
    EXPECT_EQ(in.position(), kBytes.size());
    EXPECT_EQ(in.ReadU8(), 0);
    EXPECT_TRUE(in.ran_out());
  }

  // A skip past the end runs out too, however far it asks to go.
  ByteReader in(kBytes);
  in.Skip(2);
  in.Skip(std::numeric_limits<std::size_t>::max());
  EXPECT_TRUE(in.ran_out());
  EXPECT_EQ(in.position(), kBytes.size());
}

// Standing past the end is no error until something is read there.
TEST(ByteReader, SeekingPastTheEndLeavesNothingToRead) {
  ByteReader in(kBytes);
  in.Seek(100);
  EXPECT_EQ(in.position(), kBytes.size());
  EXPECT_EQ(in.remaining(), 0u);
  EXPECT_FALSE(in.ran_out());
  EXPECT_EQ(in.ReadLe16(), 0);
  EXPECT_TRUE(in.ran_out());

  ByteReader empty{std::span<const std::uint8_t>()};
  EXPECT_TRUE(empty.ReadBytes(0).empty());
  EXPECT_FALSE(empty.ran_out());
  EXPECT_EQ(empty.ReadU8(), 0);
  EXPECT_TRUE(empty.ran_out());
}

}  // namespace
}  // namespace corvelle
