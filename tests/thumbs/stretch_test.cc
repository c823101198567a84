// The two stretch modes: the averaging one against a slow exact reference,
// the nearest-pixel one on every format.
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "thumbs/halftone_stretch.h"
#include "thumbs/image_fixtures.h"
#include "thumbs/resize_transform.h"

namespace corvelle {
namespace {

using fixtures::MakeImage;

struct Size {
  int width;
  int height;
};

// The mean colour of each target pixel, found by cutting every source pixel
// into width x height equal parts of the target: target pixel (X, Y) then
// covers exactly source-width x source-height parts. Rounded halves up.
std::vector<ColourRGB> ReferenceMeans(const Image& source, Size target) {
  const int sw = source.width();
  const int sh = source.height();
  const std::uint64_t parts = std::uint64_t(sw) * std::uint64_t(sh);
  std::vector<ColourRGB> means;
  for (int y = 0; y < target.height; ++y) {
    for (int x = 0; x < target.width; ++x) {
      std::uint64_t sum[3] = {0, 0, 0};
      for (int v = y * sh; v < (y + 1) * sh; ++v) {
        for (int u = x * sw; u < (x + 1) * sw; ++u) {
          const ColourRGB colour = source.GetPixelColour(u / target.width, v / target.height);
          for (int c = 0; c < 3; ++c) sum[c] += colour >> (8 * c) & 0xFF;
        }
      }
      ColourRGB mean = 0;
      for (int c = 0; c < 3; ++c) {
        mean |= ColourRGB((2 * sum[c] + parts) / (2 * parts)) << (8 * c);
      }
      means.push_back(mean);
    }
  }
  return means;
}

void ExpectMeans(const Image& source, const Image& dest) {
  const std::vector<ColourRGB> means = ReferenceMeans(source, {dest.width(), dest.height()});
  for (int y = 0; y < dest.height(); ++y) {
    for (int x = 0; x < dest.width(); ++x) {
      const ColourRGB mean = means[std::size_t(y) * std::size_t(dest.width()) + std::size_t(x)];
      if (dest.format() == ImageFormat::kRgb24) {
        ASSERT_EQ(dest.GetPixelColour(x, y), mean) << x << "," << y;
      } else {
        ASSERT_EQ(dest.GetPixelIndex(x, y), fixtures::NearestEntry(dest.palette(), mean))
            << x << "," << y;
      }
    }
  }
}

TEST(HalftoneStretch, MatchesTheExactAreaMean) {
  const std::vector<std::pair<Size, Size>> cases = {
      {{1, 1}, {1, 1}},     {{1, 1}, {5, 3}},   {{7, 5}, {1, 1}},     {{3, 2}, {7, 5}},
      {{10, 10}, {3, 3}},   {{13, 7}, {5, 9}},  {{40, 30}, {40, 30}}, {{41, 29}, {17, 11}},
      {{50, 3}, {7, 8}},    {{2, 47}, {9, 5}},  {{36, 24}, {9, 6}},   {{17, 19}, {34, 38}},
      {{33, 32}, {12, 50}}, {{64, 1}, {63, 2}}, {{5, 64}, {6, 63}},
  };
  std::mt19937 random(2024);
  for (const auto& [from, to] : cases) {
    SCOPED_TRACE(::testing::Message()
                 << from.width << "x" << from.height << " -> " << to.width << "x" << to.height);
    Image source;
    fixtures::MakeRandomImage(source, from.width, from.height, ImageFormat::kRgb24, random);
    Image dest;
    dest.NewImage(to.width, to.height, ImageFormat::kRgb24, nullptr, 0, 0);
    StretchHalftone(source, dest);
    ExpectMeans(source, dest);
  }

  // A large denominator: 600 x 400 into 7 x 5.
  Image source;
  fixtures::MakeRandomImage(source, 600, 400, ImageFormat::kRgb24, random);
  Image dest;
  dest.NewImage(7, 5, ImageFormat::kRgb24, nullptr, 0, 0);
  StretchHalftone(source, dest);
  ExpectMeans(source, dest);
}

TEST(HalftoneStretch, LargeDenominatorsRoundExactly) {
  // Prime sizes keep every weight total whole: 4099 x 2053 into 7 x 5 sums
  // more than 32 bits hold. Every row is alike, so the exact mean of a target
  // pixel is that of its stretch of one row.
  const int width = 4099;
  const int height = 2053;
  std::mt19937 random(11);
  std::vector<std::uint8_t> row(3 * width);
  for (auto& byte : row) byte = static_cast<std::uint8_t>(random());
  Image source;
  source.NewImage(width, height, ImageFormat::kRgb24, nullptr, 0, 0);
  for (int y = 0; y < height; ++y) std::memcpy(source.ScanLine(y), row.data(), row.size());

  for (const Size target : {Size{7, 5}, Size{3, 2}}) {
    Image dest;
    dest.NewImage(target.width, target.height, ImageFormat::kRgb24, nullptr, 0, 0);
    StretchHalftone(source, dest);
    for (int x = 0; x < target.width; ++x) {
      std::uint64_t sum[3] = {0, 0, 0};
      for (int u = x * width; u < (x + 1) * width; ++u) {
        for (int c = 0; c < 3; ++c) sum[c] += row[std::size_t(3 * (u / target.width) + c)];
      }
      const ColourRGB mean = MakeColour(std::uint8_t((2 * sum[2] + width) / (2 * width)),
                                        std::uint8_t((2 * sum[1] + width) / (2 * width)),
                                        std::uint8_t((2 * sum[0] + width) / (2 * width)));
      for (int y = 0; y < target.height; ++y) ASSERT_EQ(dest.GetPixelColour(x, y), mean) << x;
    }
  }
}

TEST(HalftoneStretch, RoundsHalvesUpAndRepeatsOnEnlarging) {
  Image source;
  MakeImage(source, 2, 1, ImageFormat::kRgb24,
            [](int x, int) { return x == 0 ? MakeColour(0, 1, 254) : MakeColour(255, 2, 255); });
  Image dest;
  dest.NewImage(1, 1, ImageFormat::kRgb24, nullptr, 0, 0);
  StretchHalftone(source, dest);
  EXPECT_EQ(dest.GetPixelColour(0, 0), MakeColour(128, 2, 255));

  // 2 -> 3: the outer target pixels lie within one source pixel each, the
  // middle one straddles both.
  dest.NewImage(3, 2, ImageFormat::kRgb24, nullptr, 0, 0);
  StretchHalftone(source, dest);
  for (int y = 0; y < 2; ++y) {
    EXPECT_EQ(dest.GetPixelColour(0, y), MakeColour(0, 1, 254));
    EXPECT_EQ(dest.GetPixelColour(1, y), MakeColour(128, 2, 255));
    EXPECT_EQ(dest.GetPixelColour(2, y), MakeColour(255, 2, 255));
  }
}

TEST(HalftoneStretch, PaletteAndGrayDestinationsTakeTheNearestEntry) {
  std::mt19937 random(99);
  Image source;
  fixtures::MakeRandomImage(source, 37, 29, ImageFormat::kRgb24, random);  // 1073 pixels
  for (ImageFormat format : {ImageFormat::kMono1, ImageFormat::kGray4, ImageFormat::kGray8,
                             ImageFormat::kPalette4, ImageFormat::kPalette8}) {
    SCOPED_TRACE(FormatName(format));
    Image dest;
    dest.NewImage(11, 29, format, nullptr, 0, 0);
    StretchHalftone(source, dest);
    ExpectMeans(source, dest);
  }

  // Through the transform: a 24-bit picture of more than 1024 pixels forced
  // into 256 colours.
  ResizeTransform resize;
  resize.set_force_format(true);
  resize.set_target_format(ImageFormat::kPalette8);
  resize.SetSize(10, 14);
  Image dest;
  resize.ApplyOnDest(source, dest);
  EXPECT_EQ(dest.format(), ImageFormat::kPalette8);
  ExpectMeans(source, dest);
}

TEST(HalftoneStretch, TallSourcesDoNotOverflowTheColumnSums) {
  // 255 times this height no longer fits 32 bits.
  const int height = 16843013;
  Image source;
  source.NewImage(1, height, ImageFormat::kRgb24, nullptr, 0, 0);
  for (int y = 0; y < height; ++y) std::memcpy(source.ScanLine(y), "\x01\xFE\xFF", 3);
  Image dest;
  dest.NewImage(2, 1, ImageFormat::kRgb24, nullptr, 0, 0);
  StretchHalftone(source, dest);
  EXPECT_EQ(dest.GetPixelColour(0, 0), MakeColour(255, 254, 1));
  EXPECT_EQ(dest.GetPixelColour(1, 0), MakeColour(255, 254, 1));
}

TEST(ColourOnColourStretch, TakesTheNearestPixelInEveryFormat) {
  const std::vector<Size> targets = {{4, 3}, {23, 15}, {11, 7}, {1, 1}, {32, 2}};
  std::mt19937 random(5);
  for (ImageFormat format : {ImageFormat::kMono1, ImageFormat::kGray4, ImageFormat::kGray8,
                             ImageFormat::kPalette4, ImageFormat::kPalette8, ImageFormat::kRgb24}) {
    Image source;
    fixtures::MakeRandomImage(source, 11, 7, format, random);
    for (const Size& target : targets) {
      for (bool to_rgb : {false, true}) {
        SCOPED_TRACE(::testing::Message() << FormatName(format) << " -> " << target.width << "x"
                                          << target.height << (to_rgb ? " as Rgb24" : ""));
        ResizeTransform resize;
        resize.SetSize(target.width, target.height);
        resize.set_force_format(to_rgb);
        Image dest;
        resize.ApplyOnDest(source, dest);
        ASSERT_EQ(dest.format(), to_rgb ? ImageFormat::kRgb24 : format);
        for (int y = 0; y < target.height; ++y) {
          for (int x = 0; x < target.width; ++x) {
            const int sx = x * 11 / target.width;
            const int sy = y * 7 / target.height;
            if (dest.format() == ImageFormat::kRgb24) {
              ASSERT_EQ(dest.GetPixelColour(x, y), source.GetPixelColour(sx, sy));
            } else {
              ASSERT_EQ(dest.GetPixelIndex(x, y), source.GetPixelIndex(sx, sy));
            }
          }
        }
      }
    }
  }
}

// A source that a JPEG decoder reduced stands for the whole picture: each
// pixel for its 8/eighths square of it, the last column and row for what is
// left, which may be less.
TEST(HalftoneStretch, AReducedSourceCountsEachPixelForWhatItStandsFor) {
  struct Case {
    const char* name;
    int whole;                 // width of the whole picture
    int eighths;               // its reduction
    std::vector<int> columns;  // of the reduced source
    int target;
    std::vector<int> reduced;  // the target's levels
    std::vector<int> plain;    // the same source stretched plainly
  };
  const Case cases[] = {
      // 12 pixels at 1/8: the second source pixel stands for 4 of them, so
      // the middle target pixel (pixels 4 to 8) lies in the first one.
      {"a half pixel at the end", 12, 1, {0, 90}, 3, {0, 0, 90}, {0, 45, 90}},
      // 9 pixels at 4/8: five source pixels of two, the last of one.
      {"uneven", 9, 4, {0, 30, 60, 90, 120}, 3, {10, 50, 100}, {12, 60, 108}},
      // A source of another size than the reduction gives is stretched plainly.
      {"not a reduction", 12, 1, {0, 90, 90}, 3, {0, 90, 90}, {0, 90, 90}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image source;
    fixtures::MakeGrayColumns(source, c.columns, 2);
    Image dest;
    dest.NewImage(c.target, 1, ImageFormat::kRgb24, nullptr, 96, 96);
    // Two rows stand for 16 / eighths whole rows.
    StretchHalftoneReduced(source, dest, c.whole, 16 / c.eighths, c.eighths);
    EXPECT_EQ(fixtures::RowLevels(dest, 0), c.reduced);
    StretchHalftone(source, dest);
    EXPECT_EQ(fixtures::RowLevels(dest, 0), c.plain);
  }
}

// However few pixels a reduced picture has left, it is averaged as the whole
// picture would have been.
TEST(HalftoneStretch, AReducedPictureIsAlwaysAveraged) {
  Image source;  // 20 x 20 columns of black and white: 160 x 160 at 1/8
  fixtures::MakeImage(source, 20, 20, ImageFormat::kRgb24,
                      [](int x, int) { return x % 2 == 0 ? 0x000000u : 0xFFFFFFu; });
  ResizeTransform resize;
  resize.SetSize(1, 1);
  Image dest;
  resize.ApplyOnDest(source, dest);  // 400 pixels: the nearest pixel
  EXPECT_EQ(dest.GetPixelColour(0, 0), 0x000000u);
  resize.ApplyOnDestReduced(source, dest, 160, 160, 1);
  EXPECT_EQ(dest.GetPixelColour(0, 0), 0x808080u);
}

}  // namespace
}  // namespace corvelle
