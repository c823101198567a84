// Reduced reading by whole blocks: the scale chosen for a target, the block
// means that the reducer keeps, and the PNG and TIFF readers that take it.
#include "codecs/reduced_rows.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/registry.h"
#include "image/stream.h"
#include "support/temp_dir.h"
#include "support/tiff.h"

namespace corvelle {
namespace {

TEST(WholeBlockEighths, TakesTheSmallestBlockReductionThatCoversTwiceTheTarget) {
  struct Case {
    PictureSize picture;
    PictureSize target;
    int eighths;
  };
  const Case cases[] = {
      {{1000, 800}, {100, 80}, 2},   // a quarter, 250 x 200, covers 200 x 160
      {{1000, 800}, {62, 50}, 1},    // an eighth, 125 x 100, covers 124 x 100
      {{1000, 800}, {250, 200}, 4},  // a half exactly
      {{1000, 800}, {251, 200}, 8},  // not even a half
      {{1001, 801}, {63, 50}, 1},    // sides rounded up: 126 x 101
      {{1000, 800}, {0, 0}, 8},      // the whole picture asked for
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WholeBlockEighths(c.picture, c.target), c.eighths)
        << c.target.width << " x " << c.target.height;
  }
}

// Every reduced pixel is the mean of its block, rounded to the nearest with
// halves up; the blocks that the right and bottom edges cut short are the
// means of what they hold.
TEST(RowReducer, EachPixelIsTheRoundedMeanOfItsBlock) {
  std::mt19937 random(3);
  const int width = 21;
  const int height = 11;
  std::vector<std::uint8_t> picture(std::size_t{3} * width * height);
  for (std::uint8_t& sample : picture) sample = static_cast<std::uint8_t>(random());
  for (const int eighths : {4, 2, 1}) {
    SCOPED_TRACE(eighths);
    const int block = 8 / eighths;
    Image image;
    RowReducer reducer(image, width, height, eighths, 72, 72);
    for (int y = 0; y < height; ++y) reducer.AddRow(&picture[std::size_t{3} * width * y]);
    ASSERT_EQ(image.width(), (width + block - 1) / block);
    ASSERT_EQ(image.height(), (height + block - 1) / block);
    EXPECT_EQ(image.format(), ImageFormat::kRgb24);
    EXPECT_EQ(image.XDpi(), 72);
    for (int j = 0; j < image.height(); ++j) {
      for (int i = 0; i < image.width(); ++i) {
        unsigned sums[3] = {0, 0, 0};
        unsigned count = 0;
        for (int y = j * block; y < std::min(height, (j + 1) * block); ++y) {
          for (int x = i * block; x < std::min(width, (i + 1) * block); ++x, ++count)
            for (int c = 0; c < 3; ++c) sums[c] += picture[std::size_t{3} * (width * y + x) + c];
        }
        const std::uint8_t* pixel = image.ScanLine(j) + 3 * i;
        for (int c = 0; c < 3; ++c)
          ASSERT_EQ(pixel[c], (2 * sums[c] + count) / (2 * count)) << i << ", " << j;
      }
      // The row's padding stays zero.
      const std::uint8_t* row = image.ScanLine(j);
      for (int b = 3 * image.width(); b < image.row_bytes(); ++b) ASSERT_EQ(row[b], 0);
    }
  }
}

// A PNG or TIFF picture read for a target is reduced by whole blocks to
// exactly what the reducer makes of its rows; read without one it is whole,
// pixel for pixel.
TEST(RowReducer, PngAndTiffPicturesAreReadReducedForATarget) {
  std::mt19937 random(8);
  const int width = 90;
  const int height = 50;
  Image whole;
  whole.NewImage(width, height, ImageFormat::kRgb24, nullptr, 96, 96);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) whole.SetPixelColour(x, y, random() & 0xFFFFFF);
  Image expected;
  {
    RowReducer reducer(expected, width, height, 2, 96, 96);
    for (int y = 0; y < height; ++y) reducer.AddRow(whole.ScanLine(y));
  }

  test::TempDir dir;
  const std::string png = dir / "picture.png";
  SaveImageFile(whole, png);
  test::TiffSpec spec{.width = width, .height = height, .compression = COMPRESSION_LZW,
                      .rows_per_strip = 7};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const ColourRGB colour = whole.GetPixelColour(x, y);
      spec.samples.insert(spec.samples.end(), {std::uint8_t(colour >> 16),
                                               std::uint8_t(colour >> 8), std::uint8_t(colour)});
    }
  }
  // Strips, read row by row as stored; tiles, read through libtiff's RGBA
  // reading.
  const auto write_tiff = [&dir](const test::TiffSpec& tiff_spec, const std::string& name) {
    const test::TiffBytes tiff = test::WriteTiff(tiff_spec);
    FileStream out(dir / name, FileStream::Mode::kCreate);
    out.WriteBuffer(tiff.data(), tiff.size());
    return dir / name;
  };
  const std::string strips = write_tiff(spec, "strips.tif");
  spec.tile = 16;
  const std::string tiles = write_tiff(spec, "tiles.tif");

  for (const std::string& path : {png, strips, tiles}) {
    SCOPED_TRACE(path);
    const std::shared_ptr<const Codec> codec = CodecForFile(path);
    ReadOptions options;
    options.target_size = [](const ReadResult&) { return PictureSize{10, 6}; };
    Image image;
    const ReadResult facts = codec->ReadPictureFile(path, image, options);
    EXPECT_EQ(facts.eighths, 2);
    EXPECT_EQ(facts.size.width, width);
    EXPECT_EQ(facts.size.height, height);
    ASSERT_EQ(image.width(), expected.width());
    ASSERT_EQ(image.height(), expected.height());
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        ASSERT_EQ(image.GetPixelColour(x, y), expected.GetPixelColour(x, y)) << x << ", " << y;

    Image full;
    EXPECT_EQ(codec->ReadPictureFile(path, full, ReadOptions{}).eighths, 8);
    ASSERT_EQ(full.width(), width);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        ASSERT_EQ(full.GetPixelColour(x, y), whole.GetPixelColour(x, y)) << x << ", " << y;
  }
}

}  // namespace
}  // namespace corvelle
