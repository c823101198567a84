#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codecs/bmp_builder.h"
#include "codecs/bmp_codec.h"
#include "image/registry.h"
#include "image/stream.h"
#include "support/error_of.h"
#include "support/temp_dir.h"

namespace corvelle {
namespace {

using testing_bmp::BmpSpec;
using testing_bmp::BuildBmp;
using testing_bmp::Bytes;
using testing_bmp::ByteWriter;

// The reports of a load of a file in one of the older layouts (1, 4, 8 or 24
// bits behind a header of up to 64 bytes): the load's start, the reader's
// start, the pixels' start and end, the reader's end and the load's end.
const std::vector<int> kOlderLayoutReports = {0, 0, 0, 100, 100, 100};
// Those of the later layouts (16 and 32 bits, bit fields, 108- and 124-byte
// headers): 5 and 95 around the pixels.
const std::vector<int> kLaterLayoutReports = {0, 0, 5, 95, 100};

std::uint32_t Le32(const Bytes& bytes, std::size_t at) {
  return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
         (std::uint32_t(bytes[at + 3]) << 24);
}

// Loads `bytes` into `image` and returns the progress reports.
std::vector<int> Load(Image& image, const Bytes& bytes) {
  std::vector<int> reports;
  MemoryStream stream(bytes);
  BmpCodec().Read(stream, image, [&](const void* sender, int percent) {
    EXPECT_EQ(sender, &image);
    reports.push_back(percent);
  });
  return reports;
}

// Loads a file in one of the older layouts, which must succeed.
void LoadOlderLayout(Image& image, const Bytes& bytes) {
  EXPECT_EQ(Load(image, bytes), kOlderLayoutReports);
}

Bytes Save(const Image& image, const ProgressEvent& progress = {}) {
  MemoryStream stream;
  BmpCodec().Write(image, stream, progress);
  return stream.Data();
}

// Pixel values from the top row down: palette indices for palette formats,
// 0xRRGGBB colours for Rgb24.
std::vector<std::vector<std::uint32_t>> Pixels(const Image& image) {
  std::vector<std::vector<std::uint32_t>> rows(image.height());
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      rows[y].push_back(image.format() == ImageFormat::kRgb24 ? image.GetPixelColour(x, y)
                                                             : image.GetPixelIndex(x, y));
    }
  }
  return rows;
}

std::string LoadError(const Bytes& bytes) {
  Image image;
  try {
    Load(image, bytes);
  } catch (const Error& error) {
    return error.what();
  }
  return "(loaded)";
}

// ---------------------------------------------------------------------------
// Writing

TEST(BmpWriter, TwoByTwoRgb24IsSeventyBytesInTheDocumentedLayout) {
  Image image;
  image.NewImage(2, 2, ImageFormat::kRgb24, nullptr, 72, 96);
  image.SetPixelColour(0, 0, 0x112233);
  image.SetPixelColour(1, 0, 0x445566);
  image.SetPixelColour(0, 1, 0x778899);
  image.SetPixelColour(1, 1, 0xAABBCC);
  std::vector<int> reports;
  const ProgressEvent record = [&](const void*, int percent) { reports.push_back(percent); };

  ByteWriter expected;
  expected.Text("BM").U32(70).U16(0).U16(0).U32(54);
  expected.U32(40).I32(2).I32(2).U16(1).U16(24).U32(0).U32(16).I32(2835).I32(3780).U32(0).U32(0);
  // Bottom row first, blue-green-red, each row padded to 8 bytes.
  expected.U8(0x99).U8(0x88).U8(0x77).U8(0xCC).U8(0xBB).U8(0xAA).U16(0);
  expected.U8(0x33).U8(0x22).U8(0x11).U8(0x66).U8(0x55).U8(0x44).U16(0);
  EXPECT_EQ(Save(image, record), expected.bytes());
  EXPECT_EQ(reports, (std::vector<int>{0, 5, 10, 100}));
}

TEST(BmpWriter, PaletteFormatsWriteTheirWholePalette) {
  struct Case {
    ImageFormat format;
    std::uint32_t entries;
  };
  for (const Case& c : {Case{ImageFormat::kMono1, 2}, Case{ImageFormat::kGray4, 16},
                        Case{ImageFormat::kPalette4, 16}, Case{ImageFormat::kGray8, 256},
                        Case{ImageFormat::kPalette8, 256}}) {
    SCOPED_TRACE(FormatName(c.format));
    Image image;
    image.NewImage(5, 3, c.format, nullptr, 300, 300);
    image.SetPixelIndex(4, 0, 1);
    const Bytes file = Save(image);
    const std::uint32_t offset = 54 + 4 * c.entries;
    const std::uint32_t image_size = 3 * image.row_bytes();
    ASSERT_EQ(file.size(), offset + image_size);
    EXPECT_EQ(Le32(file, 2), offset + image_size);
    EXPECT_EQ(Le32(file, 10), offset);
    EXPECT_EQ(Le32(file, 14 + 32), c.entries);  // colours used
    EXPECT_EQ(Le32(file, 14 + 24), 11811u);     // 300 dpi
    const Palette& palette = image.palette();
    for (std::uint32_t i = 0; i < c.entries; ++i) {
      const std::uint8_t* entry = file.data() + 54 + 4 * i;
      ASSERT_EQ(Bytes(entry, entry + 4),
                (Bytes{palette.entries[i].blue, palette.entries[i].green,
                       palette.entries[i].red, 0}))
          << "entry " << i;
    }
    EXPECT_EQ(Bytes(file.begin() + offset, file.end()),
              Bytes(image.Bits(), image.Bits() + image_size));
  }
}

TEST(BmpWriter, EmptyImageIsBareHeaders) {
  ByteWriter expected;
  expected.Text("BM").U32(54).U16(0).U16(0).U32(54).Zeros(40);
  EXPECT_EQ(Save(Image()), expected.bytes());

  Image emptied;  // held a palette image before
  emptied.NewImage(4, 4, ImageFormat::kPalette8, nullptr, 0, 0);
  emptied.FreeImage();
  EXPECT_EQ(Save(emptied), expected.bytes());
}

TEST(BmpFile, EveryFormatSurvivesSaveAndLoadThroughFiles) {
  const test::TempDir folder;
  const ImageFormat formats[] = {ImageFormat::kMono1, ImageFormat::kGray4, ImageFormat::kPalette4,
                                 ImageFormat::kGray8, ImageFormat::kPalette8, ImageFormat::kRgb24};
  for (ImageFormat format : formats) {
    SCOPED_TRACE(FormatName(format));
    Image original;
    original.NewImage(7, 3, format, nullptr, 72, 150);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 7; ++x) original.SetPixelColour(x, y, 0x10305F * (x + 7 * y));
    }
    const std::string path = folder / "picture.bmp";
    BmpCodec().WriteFile(original, path);
    Image copy;
    BmpCodec().ReadFile(path, copy);

    // 4- and 8-bit files always read as colour formats, with the palette kept.
    ImageFormat expected = format;
    if (format == ImageFormat::kGray4) expected = ImageFormat::kPalette4;
    if (format == ImageFormat::kGray8) expected = ImageFormat::kPalette8;
    EXPECT_EQ(copy.format(), expected);
    EXPECT_EQ(copy.XDpi(), 72);
    EXPECT_EQ(copy.YDpi(), 150);
    EXPECT_EQ(Pixels(copy), Pixels(original));
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 7; ++x) ASSERT_EQ(copy.GetPixelColour(x, y), original.GetPixelColour(x, y));
    }
    EXPECT_EQ(Save(copy), Save(original));
  }
}

// ---------------------------------------------------------------------------
// Reading the older layouts

// Behind a 124-byte header as behind a 40-byte one: a 4-bit file is read as
// Palette4 with the whole palette of its depth, and written back alike.
TEST(BmpReader, ColoursUsedThreeGivesSixteenEntriesWithBlackTail) {
  for (std::uint32_t header_size : {40u, 124u}) {
    SCOPED_TRACE("header size " + std::to_string(header_size));
    BmpSpec spec;
    spec.header_size = header_size;
    spec.width = 4;
    spec.bits = 4;
    spec.colours_used = 3;
    spec.palette = {0xFF0000, 0x00FF00, 0x0000FF};
    spec.pixels = {0x01, 0x23, 0, 0};
    Image image;
    EXPECT_EQ(Load(image, BuildBmp(spec)),
              header_size == 40 ? kOlderLayoutReports : kLaterLayoutReports);

    ASSERT_EQ(image.format(), ImageFormat::kPalette4);
    EXPECT_EQ(image.palette().count, 16);
    EXPECT_EQ(image.GetPixelColour(0, 0), 0xFF0000u);
    EXPECT_EQ(image.GetPixelColour(1, 0), 0x00FF00u);
    EXPECT_EQ(image.GetPixelColour(2, 0), 0x0000FFu);
    EXPECT_EQ(image.GetPixelColour(3, 0), 0u);
    for (int i = 3; i < 16; ++i) {
      const PaletteEntry& entry = image.palette().entries[i];
      EXPECT_EQ(entry.red | entry.green | entry.blue, 0) << "entry " << i;
    }

    const Bytes written = Save(image);
    EXPECT_EQ(Le32(written, 10), 54u + 64);  // 16 palette entries
    EXPECT_EQ(Le32(written, 14 + 32), 16u);
  }
}

TEST(BmpReader, OneBitPaletteKeepsItsStoredOrder) {
  BmpSpec spec;
  spec.width = 3;
  spec.bits = 1;
  spec.palette = {0xFFFFFF, 0x000000};
  spec.pixels = {0b01000000, 0, 0, 0};
  Image image;
  LoadOlderLayout(image, BuildBmp(spec));
  ASSERT_EQ(image.format(), ImageFormat::kMono1);
  EXPECT_EQ(image.GetPixelColour(0, 0), 0xFFFFFFu);
  EXPECT_EQ(image.GetPixelColour(1, 0), 0u);
  EXPECT_EQ(image.GetPixelColour(2, 0), 0xFFFFFFu);
}

TEST(BmpReader, Os2CoreHeaderReadsThreeBytePaletteAndNoResolution) {
  BmpSpec spec;
  spec.header_size = 12;
  spec.width = 2;
  spec.height = 2;
  spec.bits = 4;
  spec.palette.assign(16, 0);
  spec.palette[1] = 0x123456;
  spec.palette[15] = 0xABCDEF;
  spec.pixels = {0xF1, 0, 0, 0, 0x1F, 0, 0, 0};
  Image image;
  LoadOlderLayout(image, BuildBmp(spec));
  ASSERT_EQ(image.format(), ImageFormat::kPalette4);
  EXPECT_EQ(Pixels(image), (std::vector<std::vector<std::uint32_t>>{{1, 15}, {15, 1}}));
  EXPECT_EQ(image.GetPixelColour(0, 0), 0x123456u);
  EXPECT_EQ(image.GetPixelColour(1, 0), 0xABCDEFu);
  EXPECT_EQ(image.XDpi(), 0);
  EXPECT_EQ(image.YDpi(), 0);
}

TEST(BmpReader, ResolutionIsReadFromTheHeaderAndWrittenBack) {
  for (bool bitmap_array : {false, true}) {
    SCOPED_TRACE(bitmap_array ? "behind a BA header" : "plain file");
    BmpSpec spec;
    spec.bitmap_array = bitmap_array;
    spec.width = 2;
    spec.bits = 24;
    spec.x_pels_per_metre = 2835;
    spec.y_pels_per_metre = 3780;
    spec.pixels = {1, 2, 3, 4, 5, 6, 0, 0};
    Image image;
    LoadOlderLayout(image, BuildBmp(spec));
    EXPECT_EQ(image.XDpi(), 72);
    EXPECT_EQ(image.YDpi(), 96);
    EXPECT_EQ(Pixels(image), (std::vector<std::vector<std::uint32_t>>{{0x030201, 0x060504}}));
    const Bytes written = Save(image);
    EXPECT_EQ(Le32(written, 38), 2835u);
    EXPECT_EQ(Le32(written, 42), 3780u);
  }
}

TEST(BmpReader, ReadsFromWhereTheStreamStands) {
  BmpSpec spec;
  spec.width = 1;
  spec.x_pels_per_metre = 11811;
  spec.pixels = {0x30, 0x20, 0x10, 0};
  ByteWriter bytes;
  bytes.Text("other data").Append(BuildBmp(spec));
  MemoryStream stream(bytes.bytes());
  stream.SetPosition(10);
  Image image;
  BmpCodec().Read(stream, image, {});
  EXPECT_EQ(image.GetPixelColour(0, 0), 0x102030u);
  EXPECT_EQ(image.XDpi(), 300);
}

// Every accepted info-header size, with the fields the size covers: the
// colours-used field only from 36 bytes on.
TEST(BmpReader, AcceptsEveryInfoHeaderSizeFromSixteenToSixtyFour) {
  std::vector<std::uint32_t> sizes = {42, 46};
  for (std::uint32_t size = 16; size <= 64; size += 4) sizes.push_back(size);
  for (std::uint32_t size : sizes) {
    SCOPED_TRACE("header size " + std::to_string(size));
    BmpSpec spec;
    spec.header_size = size;
    spec.width = 2;
    spec.bits = 8;
    spec.colours_used = 2;
    spec.palette = {0x010203, 0x040506};
    if (size <= 32) spec.palette.resize(256, 0x777777);
    spec.pixels = {1, 0, 0, 0};
    Image image;
    LoadOlderLayout(image, BuildBmp(spec));
    ASSERT_EQ(image.format(), ImageFormat::kPalette8);
    EXPECT_EQ(image.GetPixelColour(0, 0), 0x040506u);
    EXPECT_EQ(image.GetPixelColour(1, 0), 0x010203u);
    EXPECT_EQ(image.palette().entries[2].red, size <= 32 ? 0x77 : 0);
  }
}

TEST(BmpReader, RowsStoredEitherWayReadTopRowFirst) {
  // Three rows of a 3-pixel 24-bit picture, each padded to 12 bytes.
  const Bytes top = {1, 0, 0, 2, 0, 0, 3, 0, 0, 0, 0, 0};
  const Bytes middle = {4, 0, 0, 5, 0, 0, 6, 0, 0, 0, 0, 0};
  const Bytes bottom = {7, 0, 0, 8, 0, 0, 9, 0, 0, 0, 0, 0};
  const std::vector<std::vector<std::uint32_t>> expected = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  for (bool top_down : {false, true}) {
    SCOPED_TRACE(top_down ? "top down" : "bottom up");
    BmpSpec spec;
    spec.width = 3;
    spec.height = top_down ? -3 : 3;
    ByteWriter pixels;
    if (top_down) {
      pixels.Append(top).Append(middle).Append(bottom);
    } else {
      pixels.Append(bottom).Append(middle).Append(top);
    }
    spec.pixels = pixels.bytes();
    Image image;
    LoadOlderLayout(image, BuildBmp(spec));
    EXPECT_EQ(image.height(), 3);
    EXPECT_EQ(Pixels(image), expected);
  }
}

TEST(BmpReader, TruncatedPixelDataLeavesTheRestBlack) {
  BmpSpec spec;
  spec.width = 2;
  spec.height = 3;
  spec.pixels = {1, 1, 1, 2, 2, 2, 0, 0, 3, 3};  // bottom row and a bit
  for (bool top_down : {false, true}) {
    spec.height = top_down ? -3 : 3;
    Image image;
    LoadOlderLayout(image, BuildBmp(spec));
    std::vector<std::vector<std::uint32_t>> expected = {
        {0, 0}, {0x000303, 0}, {0x010101, 0x020202}};
    if (top_down) std::swap(expected[0], expected[2]);
    EXPECT_EQ(Pixels(image), expected) << (top_down ? "top down" : "bottom up");
  }
}

TEST(BmpReader, Rle8RunsBlocksDeltasAndRowSpills) {
  BmpSpec spec;
  spec.width = 8;
  spec.height = 4;
  spec.bits = 8;
  spec.compression = 1;
  spec.palette.assign(256, 0);
  spec.pixels = {
      3, 0x11, 0, 3, 1, 2, 3, 0,  // run, odd block with its padding byte
      0, 0,                       // end of row
      0, 2,    2, 1,              // delta: two right, one up (row 1 stays blank)
      2, 0x22, 0, 4, 4, 5, 6, 7,  // run, even block
      3, 0x33,                    // run past the row end: lands in the row above
                                  // The data ends without an end of bitmap, which would blank the
                                  // spilled bytes again.
  };
  Image image;
  LoadOlderLayout(image, BuildBmp(spec));
  EXPECT_EQ(Pixels(image), (std::vector<std::vector<std::uint32_t>>{
                               {0x33, 0x33, 0x33, 0, 0, 0, 0, 0},
                               {0, 0, 0x22, 0x22, 4, 5, 6, 7},
                               {0, 0, 0, 0, 0, 0, 0, 0},
                               {0x11, 0x11, 0x11, 1, 2, 3, 0, 0},
                           }));
}

TEST(BmpReader, Rle8EndOfRowBlanksTheRestOfTheRow) {
  BmpSpec spec;
  spec.width = 4;
  spec.height = 2;
  spec.bits = 8;
  spec.compression = 1;
  spec.palette.assign(256, 0);
  // A run of six on the bottom row leaves two bytes in the top row; the top
  // row's end-of-row then blanks what follows its first pixel.
  spec.pixels = {6, 9, 0, 0, 1, 5, 0, 0};
  Image image;
  LoadOlderLayout(image, BuildBmp(spec));
  EXPECT_EQ(Pixels(image),
            (std::vector<std::vector<std::uint32_t>>{{5, 0, 0, 0}, {9, 9, 9, 9}}));
}

TEST(BmpReader, Rle4RunsBlocksAndDeltas) {
  BmpSpec spec;
  spec.width = 8;
  spec.height = 3;
  spec.bits = 4;
  spec.compression = 2;
  spec.palette.assign(16, 0);
  spec.pixels = {
      3, 0x12,                    // run of three: 1 2 1
      0, 5, 0x34, 0x56, 0x70, 0,  // five pixels in three bytes, then padding
      0, 0,                       // end of row
      0, 2, 1, 1,                 // delta: one right, one up
      2, 0xAB,                    // run starting at an odd column
      0, 3, 0xCD, 0xEF,           // three pixels in two bytes; the F is unused
      0, 1,                       // end of bitmap
  };
  Image image;
  LoadOlderLayout(image, BuildBmp(spec));
  EXPECT_EQ(Pixels(image), (std::vector<std::vector<std::uint32_t>>{
                               {0, 0xA, 0xB, 0xC, 0xD, 0xE, 0, 0},
                               {0, 0, 0, 0, 0, 0, 0, 0},
                               {1, 2, 1, 3, 4, 5, 6, 7},
                           }));
}

TEST(BmpReader, RleDataEndingEarlyKeepsWhatWasDecoded) {
  BmpSpec spec;
  spec.width = 4;
  spec.height = 2;
  spec.bits = 8;
  spec.compression = 1;
  spec.palette.assign(256, 0);
  spec.pixels = {4, 7, 0, 0, 0, 5, 1, 2};  // the block lacks three of its bytes
  Image image;
  LoadOlderLayout(image, BuildBmp(spec));
  EXPECT_EQ(Pixels(image),
            (std::vector<std::vector<std::uint32_t>>{{1, 2, 0, 0}, {7, 7, 7, 7}}));
}

// Runs, blocks and deltas that reach past the pixel memory stop at its end.
TEST(BmpReader, RleNeverWritesPastThePixelMemory) {
  struct Case {
    const char* name;
    std::uint16_t bits;
    std::uint32_t compression;
    Bytes data;
    std::vector<std::vector<std::uint32_t>> expected;
  };
  // Absolute blocks of 255 values: bytes 0, 1, 2, ... for RLE8; for RLE4
  // 128 bytes that hold the pixels 0, 1, ..., 15, 0, 1, ...
  Bytes long_block8 = {0, 255};
  for (int i = 0; i < 256; ++i) long_block8.push_back(static_cast<std::uint8_t>(i));
  Bytes long_block4 = {0, 255};
  for (int i = 0; i < 128; ++i) long_block4.push_back(static_cast<std::uint8_t>((i % 8) * 0x22 + 1));
  const std::vector<Case> cases = {
      {"RLE8 run", 8, 1, {255, 6}, {{6, 6, 6}, {6, 6, 6}}},
      {"RLE8 block", 8, 1, long_block8, {{4, 5, 6}, {0, 1, 2}}},
      {"RLE8 delta", 8, 1, {1, 3, 0, 2, 255, 255, 1, 4}, {{0, 0, 0}, {3, 0, 0}}},
      {"RLE8 rows", 8, 1, {0, 0, 0, 0, 0, 0, 1, 8}, {{0, 0, 0}, {0, 0, 0}}},
      {"RLE4 run", 4, 2, {255, 0x9A}, {{9, 10, 9}, {9, 10, 9}}},
      {"RLE4 block", 4, 2, long_block4, {{8, 9, 10}, {0, 1, 2}}},
      {"RLE4 delta", 4, 2, {1, 0x30, 0, 2, 255, 0, 1, 0x40}, {{0, 0, 0}, {3, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BmpSpec spec;
    spec.width = 3;
    spec.height = 2;
    spec.bits = c.bits;
    spec.compression = c.compression;
    spec.palette.assign(c.bits == 8 ? 256 : 16, 0);
    spec.pixels = c.data;
    Image image;
    LoadOlderLayout(image, BuildBmp(spec));
    EXPECT_EQ(Pixels(image), c.expected);
  }
}

// ---------------------------------------------------------------------------
// The later layouts (16 and 32 bits, bit fields, 108- and 124-byte headers),
// whose loads report 5 and 95 around the pixels.

TEST(BmpLaterLayouts, SixteenAndThirtyTwoBitFilesArriveAsRgb24) {
  using Grid = std::vector<std::vector<std::uint32_t>>;
  // Top row red, green; bottom row blue, white. A channel's full value is
  // 255 whatever its width, so 5- and 6-bit white stays white.
  const Grid full = {{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFFFF}};
  ByteWriter rgb555;  // bottom row first
  rgb555.U16(0x001F).U16(0x7FFF).U16(0x7C00).U16(0x03E0);
  ByteWriter rgb565;
  rgb565.U16(0x001F).U16(0xFFFF).U16(0xF800).U16(0x07E0);
  ByteWriter rgb32;
  rgb32.U32(0x0000FF).U32(0xFFFFFF).U32(0xFF0000).U32(0x00FF00);
  ByteWriter masks565;
  masks565.U32(0xF800).U32(0x07E0).U32(0x001F);
  ByteWriter v4_masks;  // red, green, blue, alpha masks inside the header
  v4_masks.U32(0x00FF0000).U32(0x0000FF00).U32(0x000000FF).U32(0);

  struct Case {
    const char* name;
    std::uint32_t header_size;
    std::uint16_t bits;
    std::uint32_t compression;
    Bytes header_tail;
    Bytes after_header;
    Bytes pixels;
    Grid expected;
  };
  const std::vector<Case> cases = {
      {"16-bit", 40, 16, 0, {}, {}, rgb555.bytes(), full},
      {"32-bit", 40, 32, 0, {}, {}, rgb32.bytes(), full},
      {"16-bit bit fields", 40, 16, 3, {}, masks565.bytes(), rgb565.bytes(), full},
      {"108-byte header", 108, 32, 3, v4_masks.bytes(), {}, rgb32.bytes(), full},
      {"124-byte header", 124, 32, 0, {}, {}, rgb32.bytes(), full},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BmpSpec spec;
    spec.header_size = c.header_size;
    spec.width = 2;
    spec.height = 2;
    spec.bits = c.bits;
    spec.compression = c.compression;
    spec.x_pels_per_metre = 2835;
    spec.y_pels_per_metre = 3780;
    spec.header_tail = c.header_tail;
    spec.after_header = c.after_header;
    spec.pixels = c.pixels;
    Image image;
    const std::vector<int> reports = Load(image, BuildBmp(spec));
    EXPECT_EQ(reports, (std::vector<int>{0, 0, 5, 95, 100}));
    ASSERT_EQ(image.format(), ImageFormat::kRgb24);
    EXPECT_EQ(Pixels(image), c.expected);
    EXPECT_EQ(image.XDpi(), 72);
    EXPECT_EQ(image.YDpi(), 96);
  }
}

TEST(BmpLaterLayouts, IndexedFileWithLargeHeaderArrivesWithItsPalette) {
  BmpSpec spec;
  spec.header_size = 124;
  spec.width = 2;
  spec.bits = 8;
  spec.colours_used = 2;
  spec.palette = {0x102030, 0x405060};
  spec.pixels = {1, 0, 0, 0};
  Image image;
  const std::vector<int> reports = Load(image, BuildBmp(spec));
  EXPECT_EQ(reports, (std::vector<int>{0, 0, 5, 95, 100}));
  EXPECT_NE(image.format(), ImageFormat::kRgb24);
  EXPECT_EQ(image.GetPixelColour(0, 0), 0x405060u);
  EXPECT_EQ(image.GetPixelColour(1, 0), 0x102030u);
}

// Palette entries are read between the header and the pixel data only: what
// lies at or past the pixel-data offset is pixels, not colours. A 1-bit
// file that holds no entries is black and white.
TEST(BmpReader, PaletteEntriesEndWhereThePixelDataBegins) {
  BmpSpec spec;
  spec.width = 4;
  spec.bits = 8;
  spec.palette = {0x102030, 0x405060};  // colours used 0: all 256 said to be there
  spec.pixels = {1, 0, 0xFF, 0xFF};
  Image image;
  LoadOlderLayout(image, BuildBmp(spec));
  EXPECT_EQ(image.palette().count, 256);
  EXPECT_EQ(image.GetPixelColour(0, 0), 0x405060u);
  EXPECT_EQ(image.GetPixelColour(1, 0), 0x102030u);
  EXPECT_EQ(image.GetPixelColour(2, 0), 0u);

  BmpSpec mono;
  mono.width = 2;
  mono.bits = 1;
  mono.pixels = {0b01000000, 0, 0, 0};
  LoadOlderLayout(image, BuildBmp(mono));
  ASSERT_EQ(image.format(), ImageFormat::kMono1);
  EXPECT_EQ(image.GetPixelColour(0, 0), 0u);
  EXPECT_EQ(image.GetPixelColour(1, 0), 0xFFFFFFu);
}

// A stream whose bytes past its first `good` ones cannot be read, as on a
// failing disk.
class FailingStream : public MemoryStream {
 public:
  FailingStream(Bytes bytes, std::int64_t good) : MemoryStream(std::move(bytes)), good_(good) {}
  std::size_t Read(void* buffer, std::size_t count) override {
    const std::int64_t available = std::max<std::int64_t>(Size() - Position(), 0);
    if (Position() + std::min<std::int64_t>(available, count) > good_) {
      throw FileError("Stream read error");
    }
    return MemoryStream::Read(buffer, count);
  }

 private:
  std::int64_t good_;
};

// A read that fails is reported as what it is, in the header as in the
// pixels, whatever the layout; no other reader's complaint replaces it.
TEST(BmpReader, StreamFailuresTravelOn) {
  BmpSpec older;  // pixels beyond the first bytes that a header read takes
  older.width = 2;
  older.height = 400;
  older.pixels.assign(8 * 400, 7);
  BmpSpec later = older;
  later.header_size = 124;
  for (const BmpSpec& spec : {older, later}) {
    const Bytes bytes = BuildBmp(spec);
    for (std::int64_t good : {std::int64_t{0}, std::int64_t(bytes.size()) - 1}) {
      SCOPED_TRACE(testing::Message() << spec.header_size << "-byte header, " << good << " good");
      FailingStream stream(bytes, good);
      Image image;
      EXPECT_EQ(test::ErrorOf<FileError>([&] { BmpCodec().Read(stream, image, {}); }),
                "Stream read error");
      stream.SetPosition(0);
      if (good == 0) {
        EXPECT_EQ(test::ErrorOf<FileError>([&] { BmpCodec().ReadHeader(stream); }),
                  "Stream read error");
      }
    }
  }
}

TEST(BmpReader, UnreadableFilesFailWithAClearMessage) {
  BmpSpec valid;
  valid.width = 2;
  valid.pixels.assign(8, 0);
  auto variant = [&](auto change) {
    BmpSpec spec = valid;
    change(spec);
    return BuildBmp(spec);
  };
  Bytes truncated_header = BuildBmp(valid);
  truncated_header.resize(30);

  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"empty", {}},
      {"one byte", {'B'}},
      {"text", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
      {"signature only", {'B', 'M'}},
      {"truncated header", truncated_header},
      {"array header alone", Bytes{'B', 'A', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"seven bits", variant([](BmpSpec& s) { s.bits = 7; })},
      {"two planes", variant([](BmpSpec& s) { s.planes = 2; })},
      {"zero width", variant([](BmpSpec& s) { s.width = 0; })},
      {"negative width", variant([](BmpSpec& s) { s.width = -2; })},
      {"header size 200", variant([](BmpSpec& s) { s.header_size = 200; })},
      {"header size 7", variant([](BmpSpec& s) { s.header_size = 7; })},
      {"compression 9", variant([](BmpSpec& s) { s.compression = 9; })},
      {"most negative height", variant([](BmpSpec& s) { s.height = INT32_MIN; })},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(LoadError(bytes).rfind("Cannot read bitmap: ", 0), 0u) << LoadError(bytes);
  }
}

// ---------------------------------------------------------------------------
// The size limit, and run-length data

ReadResult LoadWith(Image& image, const Bytes& bytes, std::int64_t max_pixels) {
  MemoryStream stream(bytes);
  ReadOptions options;
  options.max_pixels = max_pixels;
  return BmpCodec().ReadPicture(stream, image, options, {});
}

// Every layout takes the limit from the header, a top-down file by its
// height's magnitude, and is refused before the image is replaced.
TEST(BmpReader, RefusesAPictureAboveTheLimitBeforeReplacingTheImage) {
  struct Case {
    const char* name;
    std::uint32_t header_size;
    std::uint16_t bits;
    std::int32_t height;
  };
  const Case cases[] = {
      {"24 bits", 40, 24, 30},
      {"top down", 40, 24, -30},
      {"OS/2 core header", 12, 24, 30},
      {"32 bits", 40, 32, 30},
      {"124-byte header", 124, 8, -30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BmpSpec spec;
    spec.header_size = c.header_size;
    spec.width = 40;
    spec.height = c.height;
    spec.bits = c.bits;
    if (c.bits == 8) spec.palette.assign(256, 0x123456);
    spec.pixels.assign(160 * 30, 7);
    const Bytes bytes = BuildBmp(spec);
    Image image;
    const ReadResult facts = LoadWith(image, bytes, 40 * 30);
    EXPECT_EQ(facts.size.width, 40);
    EXPECT_EQ(facts.size.height, 30);
    EXPECT_EQ(facts.eighths, 8);
    EXPECT_EQ(image.height(), 30);

    image.NewImage(2, 2, ImageFormat::kGray8, nullptr, 96, 96);
    EXPECT_EQ(test::ErrorOf<PictureTooLargeError>([&] { LoadWith(image, bytes, 40 * 30 - 1); }),
              "Picture too large (40 \u00D7 30)");
    EXPECT_EQ(image.width(), 2);
  }
  // Read holds pictures to the library's default: 2^28 pixels.
  const std::vector<std::pair<std::int32_t, std::int32_t>> giants = {
      {16385, 16384}, {0x7FFFFFFF, 0x7FFFFFFF}, {0x7FFFFFFF, 1}};
  for (const auto& [width, height] : giants) {
    BmpSpec giant;
    giant.width = width;
    giant.height = height;
    EXPECT_EQ(LoadError(BuildBmp(giant)), "Picture too large (" + std::to_string(width) +
                                              " \u00D7 " + std::to_string(height) + ")");
  }
}

TEST(BmpReader, RunLengthDataOnlyAtItsOwnDepth) {
  struct Case {
    std::uint16_t bits;
    std::uint32_t compression;
    const char* message;
  };
  const Case cases[] = {
      {24, 1, "Cannot read bitmap: RLE8 compression needs 8 bits per pixel"},
      {4, 1, "Cannot read bitmap: RLE8 compression needs 8 bits per pixel"},
      {1, 1, "Cannot read bitmap: RLE8 compression needs 8 bits per pixel"},
      {8, 2, "Cannot read bitmap: RLE4 compression needs 4 bits per pixel"},
      {24, 2, "Cannot read bitmap: RLE4 compression needs 4 bits per pixel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, compression " << c.compression);
    BmpSpec spec;
    spec.width = 4;
    spec.height = 2;
    spec.bits = c.bits;
    spec.compression = c.compression;
    if (c.bits < 24) spec.palette.assign(std::size_t{1} << c.bits, 0);
    spec.pixels = {4, 1, 0, 0, 4, 2, 0, 1};
    EXPECT_EQ(LoadError(BuildBmp(spec)), c.message);
  }
}

// A top-down file's rows come in from the top: the picture is the same as
// that of the bottom-up file with the same data, upside down, spills into
// the file's next row included.
TEST(BmpReader, TopDownRunLengthRowsGoStraightToTheirPlaces) {
  struct Case {
    const char* name;
    std::uint16_t bits;
    std::uint32_t compression;
    Bytes data;
  };
  const Case cases[] = {
      {"RLE8", 8, 1, {6, 9, 0, 0, 0, 3, 1, 2, 3, 0, 0, 2, 1, 0, 2, 4, 0, 0, 1}},
      {"RLE8 ending in a spill", 8, 1, {3, 1, 0, 0, 7, 5, 0, 0, 2, 6}},
      {"RLE4", 4, 2, {9, 0x12, 0, 0, 0, 5, 0x34, 0x56, 0x70, 0, 0, 2, 1, 1, 3, 0xAB, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BmpSpec spec;
    spec.width = 4;
    spec.height = 4;
    spec.bits = c.bits;
    spec.compression = c.compression;
    spec.palette.assign(std::size_t{1} << c.bits, 0);
    spec.pixels = c.data;
    Image bottom_up;
    LoadOlderLayout(bottom_up, BuildBmp(spec));
    spec.height = -4;
    Image top_down;
    LoadOlderLayout(top_down, BuildBmp(spec));
    std::vector<std::vector<std::uint32_t>> expected = Pixels(bottom_up);
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(Pixels(top_down), expected);
  }
}

// End of bitmap blanks the rest of the row it is in and every row after it,
// also what a run that passed the end of its row left in the next one.
TEST(BmpReader, Rle8EndOfBitmapBlanksWhatASpillLeftInTheNextRow) {
  for (const bool top_down : {false, true}) {
    SCOPED_TRACE(top_down ? "top down" : "bottom up");
    BmpSpec spec;
    spec.width = 4;
    spec.height = top_down ? -3 : 3;
    spec.bits = 8;
    spec.compression = 1;
    spec.palette.assign(256, 0);
    spec.pixels = {6, 9, 0, 1};  // a run of six in the first row of the file
    Image image;
    LoadOlderLayout(image, BuildBmp(spec));
    std::vector<std::vector<std::uint32_t>> expected = {{0, 0, 0, 0}, {0, 0, 0, 0}, {9, 9, 9, 9}};
    if (top_down) std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(Pixels(image), expected);
  }
}

// Headers that point outside the file: whatever lies past the end reads as
// black, nothing outside the data is touched.
TEST(BmpReader, OffsetsPastTheEndReadAsBlack) {
  BmpSpec spec;
  spec.width = 2;
  spec.bits = 8;
  spec.colours_used = 256;
  spec.palette = {0xFFFFFF};
  spec.pixels = {0, 0, 0, 0};
  spec.pixel_offset = 0xFFFFFFF0;
  Image image;
  LoadOlderLayout(image, BuildBmp(spec));
  EXPECT_EQ(image.palette().count, 256);
  EXPECT_EQ(image.palette().entries[0].red, 0xFF);
  EXPECT_EQ(Pixels(image), (std::vector<std::vector<std::uint32_t>>{{0, 0}}));

  spec.compression = 1;
  LoadOlderLayout(image, BuildBmp(spec));
  EXPECT_EQ(Pixels(image), (std::vector<std::vector<std::uint32_t>>{{0, 0}}));
}

// ---------------------------------------------------------------------------
// Signature test and registration

TEST(BmpCodec, CanReadLooksAtTwoBytesAndPutsThePositionBack) {
  const BmpCodec codec;
  MemoryStream bitmap(Bytes{'x', 'B', 'M', 0});
  bitmap.SetPosition(1);
  EXPECT_TRUE(codec.CanRead(bitmap));
  EXPECT_EQ(bitmap.Position(), 1);
  bitmap.SetPosition(0);
  EXPECT_FALSE(codec.CanRead(bitmap));
  EXPECT_EQ(bitmap.Position(), 0);
  MemoryStream one_byte(Bytes{'B'});
  EXPECT_FALSE(codec.CanRead(one_byte));
  EXPECT_EQ(one_byte.Position(), 0);
}

// The header alone tells the size and pixel format that reading gives, for
// every layout, and whether the rows are all there.
TEST(BmpCodec, HeaderTellsWhatReadingGives) {
  auto spec = [](std::uint16_t bits, int width, int height) {
    BmpSpec spec;
    spec.width = width;
    spec.height = height;
    spec.bits = bits;
    if (bits <= 8) spec.palette.assign(std::size_t{1} << bits, 0x808080);
    const int row_bytes = (width * bits + 31) / 32 * 4;
    spec.pixels.assign(std::size_t(row_bytes) * std::size_t(height < 0 ? -height : height), 0);
    return spec;
  };
  struct Case {
    const char* name;
    BmpSpec spec;
    std::size_t cut = 0;  // bytes taken off the end
    bool complete = true;
  };
  std::vector<Case> cases = {
      {"24-bit", spec(24, 5, 3)},
      {"8-bit", spec(8, 7, 2)},
      {"4-bit", spec(4, 9, 4)},
      {"1-bit", spec(1, 33, 2)},
      {"top-down", spec(8, 3, -5)},
      {"core header", spec(24, 2, 2)},
      {"bitmap array", spec(4, 3, 3)},
      {"RLE8", spec(8, 3, 2)},
      {"32-bit", spec(32, 3, 2)},
      {"16-bit", spec(16, 3, 2)},
      {"124-byte header", spec(8, 2, 2)},
      {"cut short", spec(24, 4, 4), 5, false},
      {"cut short, 32-bit", spec(32, 4, 4), 1, false},
      {"4-bit, 108-byte header", spec(4, 3, 2)},
      {"32-bit bitmap array", spec(32, 2, 2)},
  };
  cases[5].spec.header_size = 12;
  cases[6].spec.bitmap_array = true;
  cases[7].spec.compression = 1;
  cases[7].spec.pixels = {3, 1, 0, 0, 3, 2, 0, 1};
  cases[10].spec.header_size = 124;
  cases[13].spec.header_size = 108;
  cases[14].spec.bitmap_array = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes = BuildBmp(c.spec);
    bytes.resize(bytes.size() - c.cut);
    MemoryStream stream(bytes);
    const std::optional<ImageHeader> header = BmpCodec().ReadHeader(stream);
    ASSERT_TRUE(header.has_value());
    Image image;
    Load(image, bytes);
    EXPECT_EQ(header->width, image.width());
    EXPECT_EQ(header->height, image.height());
    EXPECT_EQ(header->format, image.format());
    EXPECT_EQ(header->complete, c.complete);
  }

  // What reading refuses has no header to tell of.
  BmpSpec no_depth = spec(24, 2, 2);
  no_depth.bits = 7;
  for (const Bytes& bytes :
       {Bytes{'B', 'M', 0, 0}, Bytes{'G', 'I', 'F', '8'}, BuildBmp(no_depth)}) {
    MemoryStream stream(bytes);
    EXPECT_EQ(BmpCodec().ReadHeader(stream), std::nullopt);
  }

  // A giant whose rows times height pass 64 bits is told, and incomplete.
  BmpSpec giant;
  giant.width = 2'000'000'000;
  giant.height = 2'000'000'000;
  giant.bits = 24;
  giant.pixels.assign(8, 0);
  MemoryStream stream(BuildBmp(giant));
  const std::optional<ImageHeader> header = BmpCodec().ReadHeader(stream);
  ASSERT_TRUE(header.has_value());
  EXPECT_EQ(header->width, 2'000'000'000);
  EXPECT_FALSE(header->complete);
}

// The header is read from where the stream stands, as the picture is.
TEST(BmpCodec, HeaderIsReadFromWhereTheStreamStands) {
  BmpSpec spec;
  spec.width = 3;
  spec.height = 2;
  spec.pixels.assign(24, 0);
  ByteWriter bytes;
  bytes.Text("other data").Append(BuildBmp(spec));
  for (std::size_t cut : {0, 1}) {
    Bytes data = bytes.bytes();
    data.resize(data.size() - cut);
    MemoryStream stream(data);
    stream.SetPosition(10);
    const std::optional<ImageHeader> header = BmpCodec().ReadHeader(stream);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->width, 3);
    EXPECT_EQ(header->height, 2);
    EXPECT_EQ(header->complete, cut == 0);
  }
}

TEST(BmpCodec, IsRegisteredForBmpFiles) {
  const std::shared_ptr<const Codec> codec = FindCodec("archive.tar.BMP");
  ASSERT_NE(codec, nullptr);
  EXPECT_NE(dynamic_cast<const BmpCodec*>(codec.get()), nullptr);
  EXPECT_EQ(codec->Name(), "TBitmapGraphic");
  EXPECT_EQ(CodecForFile("scan.bmp"), codec);
  MemoryStream stream;
  EXPECT_EQ(test::ErrorOf<ImageError>([&] { codec->Append(Image(), stream, {}); }),
            "The TBitmapGraphic format does not support multiple images");
}

}  // namespace
}  // namespace corvelle
