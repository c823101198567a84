/*
 * Checks Image and the helpers around it: the format table, default palettes, NewImage's header
 * and row layout, its failures and reuse of memory, pixel access per format, Fill, the caching
 * PaletteMatcher, resolution conversion, the fixed size and SwapRedBlue. Rows are padded to 4
 * bytes and stored bottom-up, so ScanLine(0) is the last row in memory. Formats with a palette
 * keep it twice: as a Palette and as a blue-green-red colour table in bitmap_info. They also get a
 * PaletteMatcher that turns colours into indexes, and Fill and SetPixelColour go through it.
 */
#include "image/image.h"

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include "image/resolution.h"
#include "image/rounding.h"

namespace corvelle {
namespace {

// Packs a palette entry into the ColourRGB value that the pixel readers return.
ColourRGB EntryColour(const Palette& p, int i) {
  return MakeColour(p.entries[i].red, p.entries[i].green, p.entries[i].blue);
}

TEST(ImageFormat, DescriptionsAndDepths) {
  struct Case {
    ImageFormat format;
    int bits;
    const char* description;
    const char* name;
  };
  const Case cases[] = {
      {ImageFormat::kMono1, 1, "Black and white", "Mono1"},
      {ImageFormat::kGray4, 4, "16 shades of gray", "Gray4"},
      {ImageFormat::kGray8, 8, "256 shades of gray", "Gray8"},
      {ImageFormat::kPalette4, 4, "16 color", "Palette4"},
      {ImageFormat::kPalette8, 8, "256 color", "Palette8"},
      {ImageFormat::kRgb24, 24, "True color", "Rgb24"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BitsPerPixel(c.format), c.bits) << c.name;
    EXPECT_EQ(FormatDescription(c.format), c.description);
    EXPECT_EQ(FormatName(c.format), c.name);
    EXPECT_EQ(HasPalette(c.format), c.format != ImageFormat::kRgb24);
  }
  // A value outside the enum gets an empty description, and 9 fails IsValidFormat.
  EXPECT_EQ(FormatDescription(static_cast<ImageFormat>(6)), "");
  EXPECT_FALSE(IsValidFormat(static_cast<ImageFormat>(9)));
}

TEST(DefaultPalettes, NamedEntries) {
  const Palette& mono = DefaultPalette(ImageFormat::kMono1);
  EXPECT_EQ(mono.version, 0x300);
  EXPECT_EQ(mono.count, 2);
  EXPECT_EQ(EntryColour(mono, 0), 0x000000u);
  EXPECT_EQ(EntryColour(mono, 1), 0xFFFFFFu);

  const Palette& gray4 = DefaultPalette(ImageFormat::kGray4);
  ASSERT_EQ(gray4.count, 16);
  // 17 * i spreads the 16 grays evenly from 0 to 17 * 15 = 255.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(EntryColour(gray4, i), MakeColour(17 * i, 17 * i, 17 * i));
  const Palette& gray8 = DefaultPalette(ImageFormat::kGray8);
  ASSERT_EQ(gray8.count, 256);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(EntryColour(gray8, i), MakeColour(i, i, i));

  const Palette& sixteen = DefaultPalette(ImageFormat::kPalette4);
  ASSERT_EQ(sixteen.count, 16);
  EXPECT_EQ(EntryColour(sixteen, 6), MakeColour(170, 85, 0));
  EXPECT_EQ(EntryColour(sixteen, 9), MakeColour(85, 85, 255));

  const Palette& vga = DefaultPalette(ImageFormat::kPalette8);
  ASSERT_EQ(vga.count, 256);
  // The first 16 entries of the 256-colour palette repeat the 16-colour palette.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(EntryColour(vga, i), EntryColour(sixteen, i)) << i;
  const std::pair<int, ColourRGB> named[] = {
      {16, 0x000000}, {17, MakeColour(20, 20, 20)}, {31, 0xFFFFFF},
      {32, MakeColour(0, 0, 255)}, {33, MakeColour(65, 0, 255)},
      {56, MakeColour(125, 125, 255)}, {200, MakeColour(32, 32, 65)},
      {247, MakeColour(44, 48, 65)}, {248, 0}, {255, 0},
  };
  for (auto [index, colour] : named) EXPECT_EQ(EntryColour(vga, index), colour) << index;
  for (const Palette* p : {&mono, &gray4, &gray8, &sixteen, &vga})
    for (const PaletteEntry& e : p->entries) EXPECT_EQ(e.flags, 0);
}

TEST(NewImage, HeaderAndLayout) {
  Image image;
  EXPECT_TRUE(image.empty());
  EXPECT_EQ(image.width(), 0);
  // A default Image is empty but already reports Mono1 as its format.
  EXPECT_EQ(image.format(), ImageFormat::kMono1);

  image.NewImage(3, 2, ImageFormat::kRgb24, nullptr, 0, 0);
  const BitmapInfoHeader& h = image.bitmap_info().header;
  EXPECT_EQ(h.size, 40u);
  EXPECT_EQ(h.width, 3);
  EXPECT_EQ(h.height, 2);
  EXPECT_EQ(h.planes, 1);
  EXPECT_EQ(h.bit_count, 24);
  EXPECT_EQ(h.compression, 0u);
  // 3 pixels of 3 bytes make 9, padded to 12; two rows give the 24 of size_image.
  EXPECT_EQ(image.row_bytes(), 12);
  EXPECT_EQ(h.size_image, 24u);
  EXPECT_EQ(h.colours_used, 0u);
  // A resolution of 0 becomes 96 dpi, stored as 3780 pixels per metre.
  EXPECT_EQ(h.x_pixels_per_metre, 3780);
  EXPECT_EQ(h.y_pixels_per_metre, 3780);
  EXPECT_EQ(image.palette().count, 0);
  // A true-colour image has no palette and no matcher.
  EXPECT_EQ(image.ColourMatcher(), nullptr);
  ASSERT_NE(image.Bits(), nullptr);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(image.Bits()[i], 0);
  EXPECT_EQ(image.ScanLine(1), image.Bits());
  EXPECT_EQ(image.ScanLine(0), image.Bits() + 12);

  struct RowCase {
    int width;
    ImageFormat format;
    int row_bytes;
  };
  // 33 mono pixels take 5 bytes and pad to 8; 5 Gray4 pixels take 3 and pad to 4. A single mono or
  // RGB pixel still takes a 4-byte row.
  const RowCase rows[] = {{33, ImageFormat::kMono1, 8}, {5, ImageFormat::kGray4, 4},
                          {5, ImageFormat::kGray8, 8},  {1, ImageFormat::kMono1, 4},
                          {1, ImageFormat::kRgb24, 4},  {4, ImageFormat::kRgb24, 12}};
  for (const RowCase& c : rows) {
    image.NewImage(c.width, 3, c.format, nullptr, 72, 300);
    EXPECT_EQ(image.row_bytes(), c.row_bytes) << c.width << " " << FormatName(c.format);
    EXPECT_EQ(image.bitmap_info().header.size_image, 3u * c.row_bytes);
    EXPECT_EQ(image.ScanLine(0), image.Bits() + 2 * c.row_bytes);
  }
  // The last call asked for 72 and 300 dpi.
  EXPECT_EQ(image.bitmap_info().header.x_pixels_per_metre, 2835);
  EXPECT_EQ(image.bitmap_info().header.y_pixels_per_metre, 11811);
}

TEST(NewImage, PalettesAndColourTable) {
  Image image;
  image.NewImage(2, 2, ImageFormat::kPalette4, nullptr, 0, 0);
  EXPECT_EQ(image.palette().version, 0x300);
  EXPECT_EQ(EntryColour(image.palette(), 6), MakeColour(170, 85, 0));
  // The colour table holds the same entry in blue, green, red, reserved order.
  const RgbQuad& q = image.bitmap_info().colours[6];
  EXPECT_EQ(q.blue, 0);
  EXPECT_EQ(q.green, 85);
  EXPECT_EQ(q.reserved, 0);
  EXPECT_EQ(q.red, 170);
  // colours_used matches the palette's entry count.
  EXPECT_EQ(image.bitmap_info().header.colours_used, 16u);
  EXPECT_NE(image.ColourMatcher(), nullptr);

  // A given palette is used with its own count, whatever the bit depth, and
  // entries past the count stay zero.
  Palette custom{};
  custom.version = 7;
  custom.count = 3;
  for (int i = 0; i < 256; ++i) custom.entries[i] = {50, 60, 70, 0};
  // The palette's count is kept even where the bit depth allows more, entries past it are zeroed,
  // and the version is replaced.
  image.NewImage(4, 1, ImageFormat::kGray8, &custom, 0, 0);
  EXPECT_EQ(image.palette().version, 0x300);
  EXPECT_EQ(image.palette().count, 3);
  EXPECT_EQ(image.bitmap_info().header.colours_used, 3u);
  EXPECT_EQ(EntryColour(image.palette(), 2), MakeColour(50, 60, 70));
  EXPECT_EQ(EntryColour(image.palette(), 3), 0u);

  // Rebuilding an image from its own palette keeps the palette.
  image.NewImage(8, 8, ImageFormat::kGray8, &image.palette(), 0, 0);
  EXPECT_EQ(image.palette().count, 3);
  EXPECT_EQ(EntryColour(image.palette(), 1), MakeColour(50, 60, 70));

  // The default palette is a copy, not shared memory.
  image.NewImage(1, 1, ImageFormat::kGray8, nullptr, 0, 0);
  EXPECT_NE(&image.palette(), &DefaultPalette(ImageFormat::kGray8));
}

TEST(NewImage, FailuresLeaveTheImageEmpty) {
  struct Case {
    int width;
    int height;
    int format;
    const char* message;
  };
  // An unknown format gives an internal error, while sizes that are zero, negative or too large in
  // bytes give "Out of resources". A width of 0x7FFFFFFF needs over 6 GB for one RGB row.
  const Case cases[] = {
      {4, 4, 9, "Internal error: Invalid image format"},
      {0, 4, 5, "Out of resources"},
      {4, 0, 0, "Out of resources"},
      {-1, 4, 2, "Out of resources"},
      {4, -3, 2, "Out of resources"},
      {0x7FFFFFFF, 0x7FFFFFFF, 5, "Out of resources"},  // would wrap in 32 bits
      {0x7FFFFFFF, 1, 5, "Out of resources"},           // row bytes alone too large
      {65536, 65536, 5, "Out of resources"},            // 12 GiB
  };
  for (const Case& c : cases) {
    Image image;
    // Starting from a real image shows that a failure also frees what was there before.
    image.NewImage(10, 10, ImageFormat::kRgb24, nullptr, 0, 0);
    try {
      image.NewImage(c.width, c.height, static_cast<ImageFormat>(c.format), nullptr, 0, 0);
      ADD_FAILURE() << "no error for " << c.width << "x" << c.height;
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
      if (c.format == 9)
        EXPECT_NE(dynamic_cast<const ImageError*>(&e), nullptr);
      else
        EXPECT_NE(dynamic_cast<const ImageError*>(&e), nullptr);
    }
    EXPECT_TRUE(image.empty());
    EXPECT_EQ(image.width(), 0);
    EXPECT_EQ(image.height(), 0);
    EXPECT_EQ(image.Bits(), nullptr);
  }
}

// A new image in memory that an earlier one leaves behind: every byte is
// zero again unless the caller asks for the memory as it is, and a larger
// image gets memory of its own.
TEST(NewImage, TakesTheMemoryOfTheImageItReplaces) {
  Image image;
  // 40 x 30 RGB takes 120 bytes per row, 3600 in all.
  image.NewImage(40, 30, ImageFormat::kRgb24, nullptr, 96, 96);
  std::memset(image.Bits(), 0xAB, std::size_t(image.row_bytes()) * 30);
  const std::uint8_t* memory = image.Bits();

  // 13 Palette4 pixels pad to 8 bytes per row, 56 in all, which fits in the old memory; it is
  // reused and zeroed.
  image.NewImage(13, 7, ImageFormat::kPalette4, nullptr, 72, 72);
  EXPECT_EQ(image.Bits(), memory);
  const std::size_t bytes = std::size_t(image.row_bytes()) * 7;
  EXPECT_EQ(std::count(image.Bits(), image.Bits() + bytes, 0), static_cast<long>(bytes));
  EXPECT_EQ(image.GetPixelColour(12, 6), 0x000000u);

  std::memset(image.Bits(), 0xCD, bytes);
  // 20 x 30 Gray8 needs 600 bytes, which fit too; with kUnspecified the old bytes stay as they
  // are.
  image.NewImage(20, 30, ImageFormat::kGray8, nullptr, 72, 72, Image::Contents::kUnspecified);
  EXPECT_EQ(image.Bits(), memory);
  EXPECT_EQ(image.Bits()[0], 0xCD);

  // 41 RGB pixels pad to 124 bytes, 3720 in all, which is more than the 3600 held before.
  image.NewImage(41, 30, ImageFormat::kRgb24, nullptr, 96, 96);
  const std::size_t larger = std::size_t(image.row_bytes()) * 30;
  EXPECT_EQ(std::count(image.Bits(), image.Bits() + larger, 0), static_cast<long>(larger));
  image.FreeImage();
  EXPECT_TRUE(image.empty());
}

TEST(FreeImage, TwiceIsHarmlessAndKeepsFormat) {
  Image image;
  image.FreeImage();
  image.NewImage(5, 5, ImageFormat::kGray4, nullptr, 0, 0);
  image.FreeImage();
  image.FreeImage();
  EXPECT_TRUE(image.empty());
  EXPECT_EQ(image.width(), 0);
  // Freeing keeps the format and the row size of 5 Gray4 pixels, 3 bytes padded to 4, but clears
  // the header and the colour table.
  EXPECT_EQ(image.format(), ImageFormat::kGray4);
  EXPECT_EQ(image.row_bytes(), 4);
  EXPECT_EQ(image.bitmap_info().header.size, 0u);
  EXPECT_EQ(image.bitmap_info().colours[15].red, 0);
}

TEST(Pixels, ReadersAndWritersPerFormat) {
  Image image;
  image.NewImage(10, 2, ImageFormat::kGray4, nullptr, 0, 0);
  image.SetPixelIndex(0, 0, 0x3);
  image.SetPixelIndex(1, 0, 0x1F);  // only the low nibble is stored
  // Within a 4-bit byte the left pixel is the high nibble.
  EXPECT_EQ(image.ScanLine(0)[0], 0x3F);
  EXPECT_EQ(image.GetPixelIndex(0, 0), 3);
  EXPECT_EQ(image.GetPixelIndex(1, 0), 15);
  image.SetPixelIndex(0, 0, 0);
  EXPECT_EQ(image.ScanLine(0)[0], 0x0F);
  // Index 15 of the default Gray4 palette is white.
  EXPECT_EQ(image.GetPixelColour(1, 0), 0xFFFFFFu);

  image.NewImage(10, 2, ImageFormat::kMono1, nullptr, 0, 0);
  image.SetPixelIndex(0, 1, 2);  // any value above 0 is a set bit
  image.SetPixelIndex(9, 1, 1);
  // Within a mono byte the left pixel is bit 7: x = 9 is bit 6 of byte 1.
  EXPECT_EQ(image.ScanLine(1)[0], 0x80);
  EXPECT_EQ(image.ScanLine(1)[1], 0x40);
  EXPECT_EQ(image.GetPixelIndex(9, 1), 1);
  image.SetPixelIndex(0, 1, 0);
  EXPECT_EQ(image.ScanLine(1)[0], 0x00);
  EXPECT_EQ(image.ScanLine(0)[1], 0x00);

  image.NewImage(3, 2, ImageFormat::kRgb24, nullptr, 0, 0);
  image.SetPixelColour(1, 1, 0x123456);
  const std::uint8_t* row = image.ScanLine(1);
  // An RGB pixel is stored as blue, green, red at byte 3 * x.
  EXPECT_EQ(row[3], 0x56);
  EXPECT_EQ(row[4], 0x34);
  EXPECT_EQ(row[5], 0x12);
  EXPECT_EQ(image.GetPixelColour(1, 1), 0x123456u);
  EXPECT_EQ(image.Bits()[3], 0x56);  // row 1 of 2 is the first in memory
  // The index accessors throw on a format without a palette.
  for (auto call : {+[](Image& i) { i.GetPixelIndex(0, 0); },
                    +[](Image& i) { i.SetPixelIndex(0, 0, 1); }}) {
    try {
      call(image);
      ADD_FAILURE();
    } catch (const ImageError& e) {
      EXPECT_STREQ(e.what(), "The image does not have a palette");
    }
  }
}

TEST(Pixels, ColourThroughThePalette) {
  Image image;
  image.NewImage(2, 1, ImageFormat::kGray8, nullptr, 0, 0);
  image.SetPixelColour(0, 0, MakeColour(200, 100, 50));
  // SetPixelColour stores the nearest palette entry that the matcher finds; for this colour it is
  // gray 117.
  EXPECT_EQ(image.GetPixelIndex(0, 0), 117);
  EXPECT_EQ(image.GetPixelColour(0, 0), MakeColour(117, 117, 117));

  // An index at or beyond the entry count reads as black.
  Palette two{};
  two.count = 2;
  two.entries[0] = {255, 0, 0, 0};
  two.entries[1] = {0, 255, 0, 0};
  image.NewImage(2, 1, ImageFormat::kPalette4, &two, 0, 0);
  image.SetPixelIndex(1, 0, 5);
  // Index 5 is past the two entries, and pixel 0 still holds index 0, which is red here.
  EXPECT_EQ(image.GetPixelColour(1, 0), 0u);
  EXPECT_EQ(image.GetPixelColour(0, 0), 0xFF0000u);
}

TEST(Fill, ConvertsTheTopRowAndCopiesIt) {
  Image image;
  image.Fill(0xFFFFFF);  // empty: nothing happens
  image.NewImage(3, 4, ImageFormat::kMono1, nullptr, 0, 0);
  image.Fill(0xFFFFFF);
  for (int y = 0; y < 4; ++y) {
    const std::uint8_t* row = image.ScanLine(y);
    // Three white mono pixels set the top three bits; the padding bytes stay zero.
    EXPECT_EQ(row[0], 0xE0);
    EXPECT_EQ(row[1] | row[2] | row[3], 0);
  }
  image.NewImage(5, 3, ImageFormat::kRgb24, nullptr, 0, 0);
  // Fill converts the top row and copies it whole, so its padding byte shows up in every row.
  image.ScanLine(0)[15] = 0xAB;  // padding of the top row is copied too
  image.Fill(0x102030);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) EXPECT_EQ(image.GetPixelColour(x, y), 0x102030u);
    EXPECT_EQ(image.ScanLine(y)[15], 0xAB);
  }
  image.NewImage(7, 2, ImageFormat::kPalette8, nullptr, 0, 0);
  image.Fill(MakeColour(0, 0, 250));
  EXPECT_EQ(image.GetPixelIndex(6, 1), 32);
  // Only the 7 top-row pixels are looked up, one miss and then six cache hits; the lower row is
  // copied. The nearest entry to (0, 0, 250) is 32, pure blue.
  EXPECT_EQ(image.ColourMatcher()->Misses(), 1u);
  EXPECT_EQ(image.ColourMatcher()->Hits(), 6u);
}

TEST(ColourMatcher, NearestEntryWithDirectMappedCache) {
  Image image;
  image.NewImage(1, 1, ImageFormat::kPalette8, nullptr, 0, 0);
  PaletteMatcher& m = *image.ColourMatcher();
  // The first lookup misses and fills the cache, and the repeat hits it.
  EXPECT_EQ(m.Lookup(MakeColour(65, 0, 255)), 33);
  EXPECT_EQ(m.Lookup(MakeColour(65, 0, 255)), 33);
  EXPECT_EQ(m.Hits(), 1u);
  EXPECT_EQ(m.Misses(), 1u);
  // Black is entry 0; the later blacks (16, 248-255) lose the tie.
  EXPECT_EQ(m.Lookup(0), 0);

  // Blue (0, 0, 255) and cyan (0, 255, 255) lie 64 x 1020 apart and share a
  // slot: each evicts the other, and both are still answered right.
  const ColourRGB blue = 0x0000FF, cyan = 0x00FFFF;
  ASSERT_EQ(blue % 1020, cyan % 1020);
  std::uint32_t misses = m.Misses();
  std::uint32_t hits = m.Hits();
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(m.Lookup(blue), 32);
    EXPECT_EQ(m.Lookup(cyan), 52);
  }
  EXPECT_EQ(m.Misses(), misses + 6);
  EXPECT_EQ(m.Hits(), hits);

  // A colour of all ones in the top byte is compared in full.
  const Palette no_entries{};
  PaletteMatcher empty_palette(no_entries);
  // With no entries every lookup gives index 0.
  EXPECT_EQ(empty_palette.Lookup(0x123456), 0);
  // The two colours differ only in the top byte; the second still misses, so the cache does not
  // treat it as 0x123456.
  EXPECT_EQ(empty_palette.Lookup(0xFF000000u + 0x123456), 0);
  EXPECT_EQ(empty_palette.Misses(), 2u);
}

TEST(Resolution, DotsPerInchRoundHalvesToEven) {
  Image image;
  image.NewImage(1, 1, ImageFormat::kRgb24, nullptr, 0, 0);
  const std::pair<int, std::int32_t> stored[] = {{72, 2835}, {96, 3780}, {300, 11811}, {0, 0},
                                                 {1, 39}, {65535, 2580118}};
  for (auto [dpi, pels] : stored) {
    image.SetXDpi(static_cast<std::uint16_t>(dpi));
    image.SetYDpi(static_cast<std::uint16_t>(dpi));
    EXPECT_EQ(image.bitmap_info().header.x_pixels_per_metre, pels) << dpi;
    EXPECT_EQ(image.XDpi(), dpi);
    EXPECT_EQ(image.YDpi(), dpi);
  }
  EXPECT_EQ(RoundHalfEven(2.5L), 2);
  EXPECT_EQ(RoundHalfEven(3.5L), 4);
  // Halves go to the even neighbour on both sides of zero, while -2.6 is simply nearest.
  EXPECT_EQ(RoundHalfEven(-2.5L), -2);
  EXPECT_EQ(RoundHalfEven(-2.6L), -3);
}

// The one conversion between pixels per metre and dots per inch: exact, with
// halves to even, for every 32-bit value.
TEST(Resolution, ConversionIsExactWithHalvesToEven) {
  // The conversion is dpi = pixels per metre x 0.0254: 19 gives 0.48 and rounds to 0, 20 gives
  // 0.508 and rounds to 1, and 2834 gives 71.98, which rounds to 72.
  const std::pair<std::int64_t, std::int64_t> to_dpi[] = {
      {2835, 72},   {3780, 96},    {11811, 300},        {2834, 72},          {19, 0},
      {20, 1},      {0, 0},        {7500, 190},  // 190.5
      {17500, 444},  // 444.5
      {-7500, -190}, {-2835, -72}, {INT32_MAX, 54546085}, {INT32_MIN, -54546085},
  };
  for (auto [pixels_per_metre, dpi] : to_dpi)
    EXPECT_EQ(PixelsPerMetreToDpi(pixels_per_metre), dpi) << pixels_per_metre;
  const std::pair<std::int64_t, std::int64_t> to_pixels[] = {
      {72, 2835}, {96, 3780}, {300, 11811}, {1, 39}, {0, 0}, {65535, 2580118}};
  for (auto [dpi, pixels_per_metre] : to_pixels)
    EXPECT_EQ(DpiToPixelsPerMetre(dpi), pixels_per_metre) << dpi;
  // Every dpi the setters take reads back unchanged.
  for (std::int64_t dpi = 0; dpi <= 65535; ++dpi)
    ASSERT_EQ(PixelsPerMetreToDpi(DpiToPixelsPerMetre(dpi)), dpi);
  // The conversion can be evaluated at compile time.
  static_assert(PixelsPerMetreToDpi(2835) == 72);
}

TEST(Image, SizeChangesOnlyThroughNewImage) {
  Image image;
  image.NewImage(2, 2, ImageFormat::kGray8, nullptr, 0, 0);
  // Both setters throw on every call, and the width stays 2.
  for (auto set : {&Image::SetWidth, &Image::SetHeight}) {
    try {
      (image.*set)(5);
      ADD_FAILURE();
    } catch (const ImageError& e) {
      EXPECT_STREQ(e.what(), "Dimensions must be change with the NewImage method");
    }
    EXPECT_EQ(image.width(), 2);
  }
}

TEST(SwapRedBlue, WholeGroupsOnly) {
  std::uint8_t row[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Only whole 3-byte groups have their first and third bytes swapped: 7 bytes make two groups,
  // byte 6 is left, and a count of 2 swaps nothing.
  SwapRedBlue(row, 7);
  const std::uint8_t expected[8] = {3, 2, 1, 6, 5, 4, 7, 8};
  EXPECT_EQ(std::memcmp(row, expected, 8), 0);
  SwapRedBlue(row, 2);
  EXPECT_EQ(std::memcmp(row, expected, 8), 0);
}

}  // namespace
}  // namespace corvelle
