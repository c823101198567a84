// The BMP reader and its header parser on every variant they take, and the
// files they refuse with their messages.
#include "codecs/bmp_reader.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codecs/bmp_builder.h"
#include "codecs/bmp_header.h"
#include "image/stream.h"

namespace corvelle {
namespace {

using testing_bmp::BmpSpec;
using testing_bmp::BuildBmp;
using testing_bmp::Bytes;
using testing_bmp::ByteWriter;

// Pixel values, top row first: 0xRRGGBB colours, palette indices or bits.
using Picture = std::vector<std::vector<std::uint32_t>>;

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitFields = 3;
constexpr std::int64_t kNoLimit = std::numeric_limits<std::int64_t>::max();

// The colours of every 2x2 colour case.
const Picture kColours = {{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFFFF}};

// The stored rows of `picture` (top row first) at `bits` per pixel: 1-, 4-
// and 8-bit values packed from the high bit down, wider ones little-endian
// (so a 24-bit 0xRRGGBB comes out blue, green, red); rows padded to 4 bytes,
// bottom row first unless `top_down`.
Bytes Pack(int bits, const Picture& picture, bool top_down = false) {
  Bytes out;
  for (std::size_t i = 0; i < picture.size(); ++i) {
    const auto& values = picture[top_down ? i : picture.size() - 1 - i];
    Bytes line;
    if (bits < 8) {
      line.assign((values.size() * bits + 7) / 8, 0);
      for (std::size_t x = 0; x < values.size(); ++x) {
        const std::size_t bit = x * bits;
        line[bit / 8] |= static_cast<std::uint8_t>(values[x] << (8 - bits - bit % 8));
      }
    } else {
      for (std::uint32_t value : values) {
        for (int byte = 0; byte < bits / 8; ++byte) line.push_back((value >> (8 * byte)) & 0xFF);
      }
    }
    line.resize((line.size() + 3) / 4 * 4, 0);
    out.insert(out.end(), line.begin(), line.end());
  }
  return out;
}

// Red, green, blue and alpha masks as the header (or the bytes after a 40-byte
// header) holds them.
Bytes Masks(std::uint32_t red, std::uint32_t green, std::uint32_t blue, std::uint32_t alpha = 0) {
  return ByteWriter().U32(red).U32(green).U32(blue).U32(alpha).bytes();
}

Bytes Masks3(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  return ByteWriter().U32(red).U32(green).U32(blue).bytes();
}

// Pixel values of `image`, top row first: colours of Rgb24, indices of the
// palette formats.
Picture PictureOf(const Image& image) {
  Picture picture(image.height());
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      picture[y].push_back(image.format() == ImageFormat::kRgb24 ? image.GetPixelColour(x, y)
                                                                : image.GetPixelIndex(x, y));
    }
  }
  return picture;
}

struct Decoded {
  BmpHeader header;
  Picture picture;
};

// Parses and reads `bytes` without a pixel limit. The data lies in a buffer
// of exactly its size and the image's memory is exactly its pixels', so
// that AddressSanitizer sees any access past either.
Decoded Decode(const Bytes& bytes) {
  Decoded result;
  result.header = ParseBmpHeader(bytes);
  MemoryStream stream(bytes);
  Image image;
  ReadBmp(stream, image, {}, kNoLimit);
  result.picture = PictureOf(image);
  return result;
}

std::string MessageOf(const Bytes& bytes) {
  try {
    MemoryStream stream(bytes);
    Image image;
    ReadBmp(stream, image, {}, kNoLimit);
  } catch (const BmpFormatError& error) {
    return error.what();
  }
  return "(no error)";
}

// ---------------------------------------------------------------------------
// The variants, as 2x2 pictures.

BmpSpec Spec(std::uint32_t header_size, std::uint16_t bits, std::uint32_t compression, Bytes pixels,
             Bytes header_tail = {}, Bytes after_header = {},
             std::vector<std::uint32_t> palette = {}) {
  BmpSpec spec;
  spec.header_size = header_size;
  spec.width = 2;
  spec.height = 2;
  spec.bits = bits;
  spec.compression = compression;
  spec.pixels = std::move(pixels);
  spec.header_tail = std::move(header_tail);
  spec.after_header = std::move(after_header);
  spec.palette = std::move(palette);
  return spec;
}

BmpSpec TopDown(BmpSpec spec) {
  spec.height = -spec.height;
  return spec;
}

const std::vector<std::uint32_t> kPalette2 = {0x102030, 0xF0E0D0};
const std::vector<std::uint32_t> kPalette3 = {0x112233, 0x445566, 0x778899};
std::vector<std::uint32_t> Ramp256() {
  std::vector<std::uint32_t> palette;
  for (std::uint32_t i = 0; i < 256; ++i) palette.push_back(i * 0x010101);
  return palette;
}

const Picture kMonoPicture = {{1, 0}, {0, 1}};
const Picture kIndexed4Picture = {{2, 1}, {0, 2}};
const Picture kIndexed8Picture = {{255, 7}, {128, 0}};

// 5-5-5, 5-6-5 and three 8-bit arrangements of kColours.
const Picture k555 = {{0x7C00, 0x03E0}, {0x001F, 0x7FFF}};
const Picture k565 = {{0xF800, 0x07E0}, {0x001F, 0xFFFF}};
const Picture kXrgb = {{0xAAFF0000, 0xAA00FF00}, {0xAA0000FF, 0xAAFFFFFF}};  // top byte unused
const Picture kXbgr = {{0x000000FF, 0x0000FF00}, {0x00FF0000, 0x00FFFFFF}};
const Picture kRgba = {{0xFF000077, 0x00FF0077}, {0x0000FF77, 0xFFFFFF77}};

struct VariantCase {
  const char* name;
  BmpSpec spec;
  ImageFormat format;
  Picture expected;
  std::vector<std::uint32_t> palette = {};
};

std::vector<VariantCase> VariantCases() {
  const Bytes k565Masks = Masks(0xF800, 0x07E0, 0x001F);
  const Bytes kXbgrMasks = Masks(0x0000FF, 0x00FF00, 0xFF0000);
  const Bytes kRgbaMasks = Masks(0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF);
  const auto rgb = ImageFormat::kRgb24;
  const auto mono = ImageFormat::kMono1;
  const auto indexed4 = ImageFormat::kPalette4;
  const auto indexed8 = ImageFormat::kPalette8;
  BmpSpec indexed4_colours_used =
      Spec(108, 4, kBiRgb, Pack(4, kIndexed4Picture), {}, {}, kPalette3);
  indexed4_colours_used.colours_used = 3;
  return {
      {"16-bit 5-5-5 default", Spec(40, 16, kBiRgb, Pack(16, k555)), rgb, kColours},
      {"16-bit 5-6-5 bit fields",
       Spec(40, 16, kBiBitFields, Pack(16, k565), {}, Masks3(0xF800, 0x07E0, 0x001F)), rgb,
       kColours},
      {"32-bit default", Spec(40, 32, kBiRgb, Pack(32, kXrgb)), rgb, kColours},
      {"32-bit bit fields",
       Spec(40, 32, kBiBitFields, Pack(32, kXbgr), {}, Masks3(0xFF, 0xFF00, 0xFF0000)), rgb,
       kColours},
      {"52-byte header, 16-bit masks", Spec(52, 16, kBiBitFields, Pack(16, k565), k565Masks), rgb,
       kColours},
      {"56-byte header, 32-bit masks with alpha",
       Spec(56, 32, kBiBitFields, Pack(32, kRgba), kRgbaMasks), rgb, kColours},
      {"108-byte header, 1-bit", Spec(108, 1, kBiRgb, Pack(1, kMonoPicture), {}, {}, kPalette2),
       mono, kMonoPicture, kPalette2},
      {"108-byte header, 4-bit, 3 colours used", indexed4_colours_used, indexed4, kIndexed4Picture,
       kPalette3},
      {"108-byte header, 8-bit", Spec(108, 8, kBiRgb, Pack(8, kIndexed8Picture), {}, {}, Ramp256()),
       indexed8, kIndexed8Picture, Ramp256()},
      // With no bit-field compression the masks in the header do not count.
      {"108-byte header, 16-bit, header masks ignored",
       Spec(108, 16, kBiRgb, Pack(16, k555), k565Masks), rgb, kColours},
      {"108-byte header, 24-bit", Spec(108, 24, kBiRgb, Pack(24, kColours)), rgb, kColours},
      {"108-byte header, 32-bit", Spec(108, 32, kBiRgb, Pack(32, kXrgb), kXbgrMasks), rgb,
       kColours},
      {"124-byte header, 1-bit", Spec(124, 1, kBiRgb, Pack(1, kMonoPicture), {}, {}, kPalette2),
       mono, kMonoPicture, kPalette2},
      {"124-byte header, 4-bit", Spec(124, 4, kBiRgb, Pack(4, kIndexed4Picture), {}, {}, kPalette3),
       indexed4, kIndexed4Picture, kPalette3},
      {"124-byte header, 8-bit", Spec(124, 8, kBiRgb, Pack(8, kIndexed8Picture), {}, {}, Ramp256()),
       indexed8, kIndexed8Picture, Ramp256()},
      {"124-byte header, 16-bit bit fields", Spec(124, 16, kBiBitFields, Pack(16, k565), k565Masks),
       rgb, kColours},
      {"124-byte header, 24-bit", Spec(124, 24, kBiRgb, Pack(24, kColours)), rgb, kColours},
      {"124-byte header, 32-bit bit fields",
       Spec(124, 32, kBiBitFields, Pack(32, kRgba), kRgbaMasks), rgb, kColours},
      {"top-down 24-bit", TopDown(Spec(108, 24, kBiRgb, Pack(24, kColours, true))), rgb, kColours},
      {"top-down 32-bit default", TopDown(Spec(40, 32, kBiRgb, Pack(32, kXrgb, true))), rgb,
       kColours},
      {"top-down 4-bit",
       TopDown(Spec(124, 4, kBiRgb, Pack(4, kIndexed4Picture, true), {}, {}, kPalette3)), indexed4,
       kIndexed4Picture, kPalette3},
      // Bottom row: a run of two 5s; top row: 9, then 3.
      {"RLE8 in a 108-byte header",
       Spec(108, 8, kBiRle8, {2, 5, 0, 0, 1, 9, 1, 3, 0, 1}, {}, {}, Ramp256()),
       indexed8,
       {{9, 3}, {5, 5}},
       Ramp256()},
      // Bottom row: a run alternating 1 and 2; top row: 7, then 3.
      {"RLE4 in a 108-byte header",
       Spec(108, 4, kBiRle4, {2, 0x12, 0, 0, 1, 0x70, 1, 0x30, 0, 1}, {}, {}, kPalette3),
       indexed4,
       {{7, 3}, {1, 2}},
       kPalette3},
  };
}

// The variants that the headers of each era share: the OS/2 ones take the
// older depths, and every header the array prefix and rows stored top down.
std::vector<VariantCase> SharedVariantCases() {
  BmpSpec in_array = Spec(40, 32, kBiRgb, Pack(32, kXrgb));
  in_array.bitmap_array = true;
  return {
      {"OS/2 1.x header, 24-bit", Spec(12, 24, kBiRgb, Pack(24, kColours)), ImageFormat::kRgb24,
       kColours},
      {"64-byte OS/2 2.x header, 8-bit",
       Spec(64, 8, kBiRgb, Pack(8, kIndexed8Picture), {}, {}, Ramp256()), ImageFormat::kPalette8,
       kIndexed8Picture, Ramp256()},
      {"32-bit behind an OS/2 array header", in_array, ImageFormat::kRgb24, kColours},
      // Bottom row: a run of two 5s; top row: 9, then 3; here from the top down.
      {"top-down RLE8 in a 108-byte header",
       TopDown(Spec(108, 8, kBiRle8, {2, 5, 0, 0, 1, 9, 1, 3, 0, 1}, {}, {}, Ramp256())),
       ImageFormat::kPalette8,
       {{5, 5}, {9, 3}},
       Ramp256()},
  };
}

TEST(BmpReaderVariants, ReadsEachVariant) {
  std::vector<VariantCase> cases = VariantCases();
  for (VariantCase& shared : SharedVariantCases()) cases.push_back(std::move(shared));
  for (const VariantCase& test : cases) {
    SCOPED_TRACE(test.name);
    const Decoded decoded = Decode(BuildBmp(test.spec));
    EXPECT_EQ(decoded.header.width, 2);
    EXPECT_EQ(decoded.header.height, 2);
    EXPECT_EQ(decoded.header.format, test.format);
    EXPECT_EQ(decoded.header.palette, test.palette);
    EXPECT_EQ(decoded.picture, test.expected);
  }
}

// The rows go to their places in the order the file stores them.
TEST(BmpReaderVariants, TakesRowsInStoredOrder) {
  EXPECT_EQ(Decode(BuildBmp(Spec(40, 24, kBiRgb, Pack(24, kColours)))).picture, kColours);
  EXPECT_EQ(Decode(BuildBmp(TopDown(Spec(40, 24, kBiRgb, Pack(24, kColours, true))))).picture,
            kColours);
}

// Odd widths: row padding, and the last byte of 1- and 4-bit rows half used.
TEST(BmpReaderVariants, ReadsPaddedRowsOfOddWidth) {
  const Picture colours = {{0x010203, 0x040506, 0x070809}, {0xA0B0C0, 0xD0E0F0, 0x112233}};
  const Picture indices = {{1, 0, 1, 1, 0}, {0, 1, 1, 0, 1}};
  const Picture nibbles = {{1, 2, 0, 2, 1}, {2, 2, 1, 0, 0}};
  struct Case {
    std::uint16_t bits;
    Picture picture;
    std::vector<std::uint32_t> palette;
  };
  for (const Case& test :
       {Case{24, colours, {}}, Case{1, indices, kPalette2}, Case{4, nibbles, kPalette3}}) {
    SCOPED_TRACE(test.bits);
    BmpSpec spec =
        Spec(108, test.bits, kBiRgb, Pack(test.bits, test.picture), {}, {}, test.palette);
    spec.width = static_cast<std::int32_t>(test.picture[0].size());
    EXPECT_EQ(Decode(BuildBmp(spec)).picture, test.picture);
  }
}

// ---------------------------------------------------------------------------
// Channel scaling: full values become 255, the rest scale to nearest.

TEST(BmpReaderVariants, ScalesChannelsToEightBits) {
  struct Case {
    const char* name;
    std::uint16_t bits;
    std::uint32_t compression;
    Bytes masks;  // after a 40-byte header
    std::uint32_t pixel;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {"5-5-5 white", 16, kBiRgb, {}, 0x7FFF, 0xFFFFFF},
      {"5-5-5 red 16 of 31", 16, kBiRgb, {}, 16 << 10, 0x840000},  // 131.6
      {"5-6-5 green 63 of 63", 16, kBiBitFields, Masks3(0xF800, 0x07E0, 0x001F), 0x07E0, 0x00FF00},
      {"5-6-5 green 32 of 63", 16, kBiBitFields, Masks3(0xF800, 0x07E0, 0x001F), 32 << 5,
       0x008200},  // 129.5
      {"2-bit channels", 16, kBiBitFields, Masks3(0xC000, 0x3000, 0x0003), 0x6003, 0x55AAFF},
      {"10-10-10", 32, kBiBitFields, Masks3(0x3FF00000, 0x000FFC00, 0x000003FF),
       (512u << 20) | (1023u << 10) | 1, 0x80FF00},  // 127.6, 255, 0.25
      {"16-bit channel", 32, kBiBitFields, Masks3(0xFFFF0000, 0x0000FF00, 0x000000FF), 0x8000FF01,
       0x80FF01},  // 127.502
      {"20-bit channel", 32, kBiBitFields, Masks3(0xFFFFF000, 0x00000F00, 0x000000FF), 0x80000F80,
       0x80FF80},  // 127.5001, 255, 128
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    BmpSpec spec =
        Spec(40, test.bits, test.compression, Pack(test.bits, {{test.pixel}}), {}, test.masks);
    spec.width = 1;
    spec.height = 1;
    EXPECT_EQ(Decode(BuildBmp(spec)).picture, (Picture{{test.expected}}));
  }
}

// ---------------------------------------------------------------------------
// Palettes.

TEST(BmpReaderVariants, TakesThePaletteEntriesTheFileHolds) {
  struct Case {
    const char* name;
    BmpSpec spec;
    std::vector<std::uint32_t> expected;
  };
  // 20 entries stored, 100 said to be used, 4 bits: only 16 can be meant.
  const std::vector<std::uint32_t> ramp = Ramp256();
  BmpSpec too_many = Spec(40, 4, kBiRgb, Pack(4, kIndexed4Picture), {}, {}, ramp);
  too_many.palette.resize(20);
  too_many.colours_used = 100;
  // All 256 said to be used, but the pixel data starts after two entries.
  BmpSpec short_space =
      Spec(108, 8, kBiRgb, Pack(8, kIndexed8Picture), {}, {}, {0xABCDEF, 0x123456});
  // A 1-bit file without a palette still gets two entries.
  BmpSpec mono_bare = Spec(108, 1, kBiRgb, Pack(1, kMonoPicture));
  BmpSpec mono_one = Spec(108, 1, kBiRgb, Pack(1, kMonoPicture), {}, {}, {0x808080});
  // The palette runs past the end of the file.
  BmpSpec past_end = Spec(108, 8, kBiRgb, {}, {}, {}, {0x010101, 0x020202, 0x030303});
  past_end.pixel_offset = 14 + 108 + 4 * 256;
  Bytes past_end_bytes = BuildBmp(past_end);
  past_end_bytes.resize(14 + 108 + 4 * 2 + 3);

  const Case cases[] = {
      {"4-bit, more used than fit", too_many,
       std::vector<std::uint32_t>(ramp.begin(), ramp.begin() + 16)},
      {"8-bit, two entries before the pixels", short_space, {0xABCDEF, 0x123456}},
      {"1-bit without palette", mono_bare, {0x000000, 0xFFFFFF}},
      {"1-bit with one entry", mono_one, {0x808080, 0xFFFFFF}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(Decode(BuildBmp(test.spec)).header.palette, test.expected);
  }
  EXPECT_EQ(Decode(past_end_bytes).header.palette,
            (std::vector<std::uint32_t>{0x010101, 0x020202}));
}

// ---------------------------------------------------------------------------
// Run-length data: runs and blocks go on in the next row, and stop at the
// picture's edge.

TEST(BmpReaderVariants, DecodesRunLengthData) {
  struct Case {
    const char* name;
    std::uint32_t compression;
    int width;
    int height;
    Bytes data;
    Picture expected;
  };
  const Case cases[] = {
      {"RLE8 block, run, delta over a whole row",
       kBiRle8,
       4,
       3,
       {0, 3, 1, 2, 3, 0,  // block of 3 (odd: one padding byte)
        1, 9,              // run at x = 3
        0, 0,              // end of row
        0, 2, 1, 1,        // delta: one right, one up
        2, 7, 0, 1},       // run, end of bitmap
       {{0, 7, 7, 0}, {0, 0, 0, 0}, {1, 2, 3, 9}}},
      // The two 5s past the end of the bottom row land in the top row, where
      // the run of one 1 then covers the first.
      {"RLE8 run past the row end",
       kBiRle8,
       4,
       2,
       {6, 5, 0, 0, 1, 1},
       {{1, 5, 0, 0}, {5, 5, 5, 5}}},
      {"RLE8 block past the row end keeps its padding",
       kBiRle8,
       4,
       2,
       {0, 5, 1, 2, 3, 4, 5, 0, 1, 8, 0, 0, 1, 6, 0, 1},
       {{6, 0, 0, 0}, {1, 2, 3, 4}}},
      {"RLE8 delta past the top", kBiRle8, 2, 2, {1, 4, 0, 2, 0, 5, 1, 9}, {{0, 0}, {4, 0}}},
      {"RLE8 data after the last row", kBiRle8, 2, 1, {1, 3, 0, 0, 1, 4, 1, 5}, {{3, 0}}},
      {"RLE8 cut short inside a block", kBiRle8, 4, 2, {0, 4, 1, 2}, {{0, 0, 0, 0}, {1, 2, 0, 0}}},
      // What passes the fifth pixel lands in the row's padding.
      {"RLE4 runs and blocks past the last pixel",
       kBiRle4,
       5,
       2,
       {3, 0x12,                    // 1 2 1
        0, 3, 0x34, 0x50,           // block of 3: 3 4 and a cut 5 (two bytes: no padding)
        0, 0,                       // end of row
        0, 5, 0x98, 0x76, 0x50, 0,  // block of 5 (three bytes: one padding byte)
        1, 0xF0, 0, 1},             // run past the row end, end of bitmap
       {{9, 8, 7, 6, 5}, {1, 2, 1, 3, 4}}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    BmpSpec spec = Spec(108, test.compression == kBiRle8 ? 8 : 4, test.compression, test.data);
    spec.width = test.width;
    spec.height = test.height;
    EXPECT_EQ(Decode(BuildBmp(spec)).picture, test.expected);
  }
}

// ---------------------------------------------------------------------------
// Data cut short: what was read is kept, the rest stays blank. Bytes of a
// 24-bit pixel cut short are kept as bytes, as the file's rows are the
// image's; a 16- or 32-bit pixel is converted only whole.

TEST(BmpReaderVariants, KeepsTheRowsReadWhenDataIsCutShort) {
  const Picture colours = {{0x111111, 0x222222}, {0x333333, 0x444444}, {0x555555, 0x666666}};
  BmpSpec bottom_up_spec = Spec(40, 24, kBiRgb, Pack(24, colours));
  bottom_up_spec.height = 3;
  const Bytes bottom_up = BuildBmp(bottom_up_spec);
  BmpSpec top_down_spec =
      Spec(108, 32, kBiBitFields, Pack(32, colours, true), Masks(0xFF0000, 0xFF00, 0xFF));
  top_down_spec.height = -3;
  const Bytes top_down = BuildBmp(top_down_spec);
  BmpSpec far_spec = Spec(40, 24, kBiRgb, Pack(24, colours));
  far_spec.height = 3;
  far_spec.pixel_offset = 0xFFFFFFF0;
  const Bytes far_offset = BuildBmp(far_spec);
  const std::size_t offset = 14 + 40;

  struct Case {
    const char* name;
    Bytes bytes;
    Picture expected;
  };
  const Case cases[] = {
      // A whole bottom row (6 bytes and 2 of padding), one pixel and the blue
      // byte of the next.
      {"bottom-up",
       Bytes(bottom_up.begin(), bottom_up.begin() + offset + 8 + 4),
       {{0, 0}, {0x333333, 0x000044}, {0x555555, 0x666666}}},
      // The last row lacks only its padding: complete.
      {"only padding missing", Bytes(bottom_up.begin(), bottom_up.end() - 2), colours},
      {"top-down",
       Bytes(top_down.begin(), top_down.begin() + 14 + 108 + 8 + 5),
       {{0x111111, 0x222222}, {0x333333, 0}, {0, 0}}},
      {"no pixel data",
       Bytes(bottom_up.begin(), bottom_up.begin() + offset),
       {{0, 0}, {0, 0}, {0, 0}}},
      {"pixel offset far past the end", far_offset, {{0, 0}, {0, 0}, {0, 0}}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(Decode(test.bytes).picture, test.expected);
  }
}

// ---------------------------------------------------------------------------
// Files it refuses, with their messages.

// A 2x2 24-bit file behind a 40-byte header, as `change` leaves it.
template <typename Change>
Bytes With(Change change) {
  BmpSpec spec = Spec(40, 24, kBiRgb, Pack(24, kColours));
  change(spec);
  return BuildBmp(spec);
}

Bytes BitFields(std::uint16_t bits, std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
  return BuildBmp(Spec(40, bits, kBiBitFields, Pack(bits, {{0}}), {}, Masks3(red, green, blue)));
}

struct RefusalCase {
  const char* name;
  Bytes bytes;
  std::string message;
};

TEST(BmpReaderVariants, RefusesWhatItCannotRead) {
  const Bytes valid = With([](BmpSpec&) {});
  Bytes not_bmp = valid;
  not_bmp[1] = 'A';
  const Bytes masks_cut = BitFields(16, 0xF800, 0x07E0, 0x001F);
  const Bytes core = With([](BmpSpec& s) { s.header_size = 12; });

  const RefusalCase cases[] = {
      {"empty", {}, "Not a bitmap file"},
      {"wrong signature", not_bmp, "Not a bitmap file"},
      {"file header only", Bytes(valid.begin(), valid.begin() + 14), "Bitmap header is cut short"},
      {"info header cut", Bytes(valid.begin(), valid.begin() + 14 + 39),
       "Bitmap header is cut short"},
      {"masks after the header cut", Bytes(masks_cut.begin(), masks_cut.begin() + 14 + 40 + 11),
       "Bitmap header is cut short"},
      // Just outside the sizes taken: 12, 16 to 64, 108 and 124 bytes.
      {"8-byte header", With([](BmpSpec& s) { s.header_size = 8; }),
       "Unsupported bitmap header size 8"},
      {"68-byte header", With([](BmpSpec& s) { s.header_size = 68; }),
       "Unsupported bitmap header size 68"},
      {"16 bits behind an OS/2 2.x header", With([](BmpSpec& s) {
         s.header_size = 64;
         s.bits = 16;
       }),
       "Unsupported bit depth 16"},
      {"7 bits behind an OS/2 1.x header", With([](BmpSpec& s) {
         s.header_size = 12;
         s.bits = 7;
       }),
       "Unsupported bit depth 7"},
      {"OS/2 1.x header cut", Bytes(core.begin(), core.begin() + 14 + 11),
       "Bitmap header is cut short"},
      {"array header alone", Bytes{'B', 'A', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       "Not a bitmap file"},
      {"JPEG", With([](BmpSpec& s) {
         s.compression = 4;
         s.bits = 0;
       }),
       "Embedded JPEG data in bitmaps is not supported"},
      {"PNG", With([](BmpSpec& s) {
         s.compression = 5;
         s.bits = 0;
       }),
       "Embedded PNG data in bitmaps is not supported"},
      {"alpha bit fields", With([](BmpSpec& s) { s.compression = 6; }),
       "Unsupported bitmap compression 6"},
      {"zero width", With([](BmpSpec& s) { s.width = 0; }), "Invalid bitmap width 0"},
      {"negative width", With([](BmpSpec& s) { s.width = -5; }), "Invalid bitmap width -5"},
      {"zero height", With([](BmpSpec& s) { s.height = 0; }), "Invalid bitmap height 0"},
      {"lowest height",
       With([](BmpSpec& s) { s.height = std::numeric_limits<std::int32_t>::min(); }),
       "Invalid bitmap height -2147483648"},
      {"two planes", With([](BmpSpec& s) { s.planes = 2; }),
       "Unsupported number of colour planes 2"},
      {"7 bits", With([](BmpSpec& s) { s.bits = 7; }), "Unsupported bit depth 7"},
      {"RLE8 at 4 bits", With([](BmpSpec& s) {
         s.bits = 4;
         s.compression = kBiRle8;
       }),
       "RLE8 compression needs 8 bits per pixel"},
      {"RLE4 at 8 bits", With([](BmpSpec& s) {
         s.bits = 8;
         s.compression = kBiRle4;
       }),
       "RLE4 compression needs 4 bits per pixel"},
      {"bit fields at 24 bits", With([](BmpSpec& s) { s.compression = kBiBitFields; }),
       "Bit field compression needs 16 or 32 bits per pixel"},
  };
  for (const RefusalCase& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(MessageOf(test.bytes), test.message);
  }
}

TEST(BmpReaderVariants, RefusesBadMasksAndPicturesTooLargeForAnImage) {
  const RefusalCase cases[] = {
      {"empty mask", BitFields(16, 0xF800, 0, 0x001F), "Bit mask is empty"},
      {"overlapping masks", BitFields(32, 0xFF0000, 0x01FF00, 0xFF), "Bit masks overlap"},
      {"non-contiguous mask", BitFields(16, 0xF800, 0x07E0, 0x0015), "Bit mask is not contiguous"},
      {"mask past 16 bits", BitFields(16, 0x1F0000, 0x07E0, 0x001F),
       "Bit mask exceeds the pixel size"},
      {"huge", With([](BmpSpec& s) {
         s.width = 50000;
         s.height = 50000;
       }),
       "Bitmap too large"},
      {"widest 32-bit row", With([](BmpSpec& s) {
         s.width = std::numeric_limits<std::int32_t>::max();
         s.bits = 32;
       }),
       "Bitmap too large"},
      // Padded 8-bit rows of 65536 bytes: 32768 rows are 2^31 bytes, already
      // a byte more than an image holds.
      {"one row over 2^31 bytes", With([](BmpSpec& s) {
         s.bits = 8;
         s.width = 65536;
         s.height = -32769;
       }),
       "Bitmap too large"},
  };
  for (const RefusalCase& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(MessageOf(test.bytes), test.message);
  }
}

// The largest pictures: the header tells of them; reading takes what an
// image holds, and the missing data leaves nothing to decode.
TEST(BmpReaderVariants, AcceptsPicturesUpToTheSizeLimit) {
  BmpSpec at_limit = Spec(40, 8, kBiRgb, {});
  at_limit.width = 65536;
  at_limit.height = -32768;
  const Bytes at_limit_bytes = BuildBmp(at_limit);
  EXPECT_EQ(ParseBmpHeader(at_limit_bytes).height, 32768);
  EXPECT_EQ(MessageOf(at_limit_bytes), "Bitmap too large");

  BmpSpec wide_mono = Spec(40, 1, kBiRgb, {});
  wide_mono.width = std::numeric_limits<std::int32_t>::max();
  wide_mono.height = 1;
  const Bytes wide_mono_bytes = BuildBmp(wide_mono);
  EXPECT_EQ(ParseBmpHeader(wide_mono_bytes).stride, std::uint64_t{1} << 28);
  // 2^28 bytes of pixels, never touched but where they are looked at.
  MemoryStream stream(wide_mono_bytes);
  Image image;
  ReadBmp(stream, image, {}, kNoLimit);
  EXPECT_EQ(image.width(), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(image.GetPixelIndex(0, 0), 0);
  EXPECT_EQ(image.GetPixelIndex(image.width() - 1, 0), 0);
}

}  // namespace
}  // namespace corvelle
