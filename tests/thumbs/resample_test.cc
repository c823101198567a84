#include "thumbs/resample.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "thumbs/image_fixtures.h"
#include "thumbs/resize_transform.h"

namespace corvelle {
namespace {

using fixtures::ColumnLevels;
using fixtures::MakeGrayColumns;
using fixtures::MakeImage;
using fixtures::RowLevels;

// The filtered resize of `source` to width x height, kept in `result`.
void FilteredResize(const TDibGraphic& source, TDibGraphic& result, int width, int height,
                    ResizeFilter filter) {
  TResizeTransform resize;
  resize.Filtered = true;
  resize.FilterKind = filter;
  resize.NewWidth = width;
  resize.NewHeight = height;
  resize.ApplyOnDest(source, result);
}

TEST(ResizeFilterTable, KernelsAndSupports) {
  struct Case {
    ResizeFilter filter;
    float support;
    std::vector<std::pair<float, float>> values;  // x, K(x)
  };
  const std::vector<Case> cases = {
      {ResizeFilter::Triangle, 1.0f, {{0.0f, 1.0f}, {0.25f, 0.75f}, {-0.5f, 0.5f}, {1.0f, 0.0f}}},
      {ResizeFilter::Hermite, 1.0f, {{0.0f, 1.0f}, {0.5f, 0.5f}, {-0.25f, 0.84375f}, {1.0f, 0.0f}}},
      {ResizeFilter::Bell,
       1.5f,
       {{0.0f, 0.75f}, {0.5f, 0.5f}, {-1.0f, 0.125f}, {1.25f, 0.03125f}, {1.5f, 0.0f}}},
      {ResizeFilter::BSpline,
       2.0f,
       {{0.0f, float(2.0L / 3.0L)},
        {1.0f, float(1.0L / 6.0L)},
        {-1.5f, float(0.125L / 6.0L)},
        {2.0f, 0.0f}}},
      {ResizeFilter::Lanczos3, 3.0f, {{0.0f, 1.0f}, {3.0f, 0.0f}, {-3.5f, 0.0f}}},
      {ResizeFilter::Mitchell,
       2.0f,
       {{0.0f, float(16.0L / 18.0L)}, {-1.0f, float(1.0L / 18.0L)}, {2.0f, 0.0f}}},
  };
  for (const Case& c : cases) {
    const FilterEntry& entry = ResizeFilterTable[static_cast<std::size_t>(c.filter)];
    EXPECT_EQ(entry.support, c.support) << int(c.filter);
    for (const auto& [x, expected] : c.values) {
      EXPECT_EQ(entry.kernel(x), expected) << int(c.filter) << " at " << x;
    }
  }
  // Lanczos3 near 1 is a sinc zero computed in single precision: tiny, not 0.
  EXPECT_NE(Lanczos3Filter(1.0f), 0.0f);
  EXPECT_LT(std::abs(Lanczos3Filter(1.0f)), 1e-6f);
}

TEST(Resample, TriangleWidensTwoColumnsEvenly) {
  const std::vector<std::pair<std::vector<int>, std::vector<int>>> cases = {
      {{0, 255}, {0, 85, 170, 255}},
      {{255, 0}, {255, 170, 85, 0}},
  };
  for (const auto& [columns, expected] : cases) {
    TDibGraphic source;
    TDibGraphic result;
    MakeGrayColumns(source, columns, 2);
    FilteredResize(source, result, 4, 2, ResizeFilter::Triangle);
    EXPECT_EQ(RowLevels(result, 0), expected);
    EXPECT_EQ(RowLevels(result, 1), expected);
  }
}

TEST(Resample, SameSizeKernelsSpreadAPeakRow) {
  const std::vector<std::pair<ResizeFilter, std::vector<int>>> cases = {
      {ResizeFilter::Triangle, {0, 0, 255, 0, 0}},
      // The side value 42.5 rounds to the even 42.
      {ResizeFilter::BSpline, {0, 42, 170, 42, 0}},
      {ResizeFilter::Mitchell, {0, 14, 227, 14, 0}},
  };
  TDibGraphic source;
  MakeImage(source, 5, 5, ImageFormat::Rgb24, [](int, int y) { return y == 2 ? 0xFFFFFFu : 0u; });
  for (const auto& [filter, expected] : cases) {
    TDibGraphic result;
    FilteredResize(source, result, 5, 5, filter);
    for (int x = 0; x < 5; ++x) EXPECT_EQ(ColumnLevels(result, x), expected) << int(filter);
    EXPECT_EQ(result.GetPixelColor(3, 2), MakeColour(expected[2], expected[2], expected[2]));
  }
}

TEST(Resample, ShrinkingAUniformImageKeepsTheWeightSums) {
  // Lanczos3's weights add up to slightly less than 1 and are not normalised.
  const std::vector<std::pair<ResizeFilter, int>> cases = {
      {ResizeFilter::Lanczos3, 254},
      {ResizeFilter::Triangle, 255},
      {ResizeFilter::Mitchell, 255},
  };
  TDibGraphic source;
  MakeImage(source, 100, 2, ImageFormat::Rgb24, [](int, int) { return 0xFFFFFFu; });
  for (const auto& [filter, level] : cases) {
    TDibGraphic result;
    FilteredResize(source, result, 50, 2, filter);
    for (ColourRGB colour : fixtures::Colours(result)) {
      ASSERT_EQ(colour, MakeColour(level, level, level)) << int(filter);
    }
  }
}

TEST(Resample, TapsReflectedOutsideTheLineCountNothing) {
  TDibGraphic source;
  TDibGraphic result;
  MakeGrayColumns(source, {200}, 2);
  FilteredResize(source, result, 4, 2, ResizeFilter::Lanczos3);
  EXPECT_EQ(RowLevels(result, 0), (std::vector<int>{200, 232, 243, 232}));
  EXPECT_EQ(RowLevels(result, 1), (std::vector<int>{200, 232, 243, 232}));
}

TEST(Resample, UndershootAndOvershootAreClamped) {
  TDibGraphic source;
  TDibGraphic result;
  MakeGrayColumns(source, {0, 0, 255, 255}, 2);
  FilteredResize(source, result, 10, 2, ResizeFilter::Lanczos3);
  EXPECT_EQ(RowLevels(result, 1), (std::vector<int>{0, 0, 0, 0, 77, 177, 255, 255, 255, 255}));
}

TEST(Resample, ColourBytesAreFilteredApart) {
  TDibGraphic source;
  TDibGraphic result;
  MakeImage(source, 2, 2, ImageFormat::Rgb24,
            [](int x, int) { return x == 0 ? MakeColour(255, 0, 30) : MakeColour(0, 255, 30); });
  FilteredResize(source, result, 4, 2, ResizeFilter::Triangle);
  EXPECT_EQ(fixtures::Colours(result)[1], MakeColour(170, 85, 30));
}

TEST(Resample, SizeLimits) {
  TDibGraphic one_pixel;
  MakeImage(one_pixel, 1, 1, ImageFormat::Rgb24, [](int, int) { return 0x646464u; });
  TDibGraphic result;
  FilteredResize(one_pixel, result, 3, 2, ResizeFilter::Triangle);
  for (ColourRGB colour : fixtures::Colours(result)) EXPECT_EQ(colour, 0x646464u);

  TImageTransform transform;
  const std::vector<std::pair<int, int>> too_small = {{1, 5}, {5, 1}, {1, 1}};
  for (const auto& [width, height] : too_small) {
    TDibGraphic dest;
    dest.NewImage(width, height, ImageFormat::Rgb24, nullptr, 0, 0);
    dest.Fill(0x123456);
    try {
      Resample(one_pixel, dest, TriangleFilter, 1.0f, transform);
      ADD_FAILURE() << width << "x" << height;
    } catch (const EVavoravaError& e) {
      EXPECT_STREQ(e.what(), "Destination graphic too small");
    }
    EXPECT_EQ(dest.GetPixelColor(0, 0), 0x123456u);  // untouched
  }

  // The source is checked first.
  TDibGraphic empty;
  TDibGraphic dest;
  dest.NewImage(1, 1, ImageFormat::Rgb24, nullptr, 0, 0);
  try {
    Resample(empty, dest, TriangleFilter, 1.0f, transform);
    ADD_FAILURE();
  } catch (const EVavoravaError& e) {
    EXPECT_STREQ(e.what(), "Source graphic too small");
  }
}

TEST(Resample, PaletteSourcesAndDestinationsGoThroughColours) {
  std::mt19937 random(7);
  TDibGraphic source;
  fixtures::MakeRandomImage(source, 9, 7, ImageFormat::Palette8, random);
  TDibGraphic as_rgb;
  MakeImage(as_rgb, 9, 7, ImageFormat::Rgb24,
            [&](int x, int y) { return source.GetPixelColor(x, y); });

  TDibGraphic expected;
  FilteredResize(as_rgb, expected, 5, 11, ResizeFilter::Mitchell);
  TDibGraphic from_palette;
  FilteredResize(source, from_palette, 5, 11, ResizeFilter::Mitchell);
  ASSERT_EQ(from_palette.Format(), ImageFormat::Palette8);
  ASSERT_EQ(from_palette.Width(), 5);
  for (int y = 0; y < 11; ++y) {
    for (int x = 0; x < 5; ++x) {
      EXPECT_EQ(from_palette.GetPixelIndex(x, y),
                fixtures::NearestEntry(source.GetPalette(), expected.GetPixelColor(x, y)))
          << x << "," << y;
    }
  }
}

TEST(Resample, ProgressRunsThroughTheFourPhases) {
  struct Case {
    int size;
    std::vector<int> percents;
  };
  const std::vector<Case> cases = {
      {2, {0, 20, 40, 60, 80, 100}},
      {10, {0,  2,  4,  6,  8,  11, 13, 15, 17, 20, 22, 24, 26, 28, 31, 33, 35, 37, 40,
            42, 44, 46, 48, 51, 53, 55, 57, 60, 62, 64, 68, 72, 77, 81, 86, 90, 95, 100}},
  };
  for (const Case& c : cases) {
    TDibGraphic source;
    TDibGraphic result;
    MakeImage(source, c.size, c.size, ImageFormat::Rgb24, [](int, int) { return 0u; });
    TResizeTransform resize;
    resize.Filtered = true;
    resize.NewWidth = c.size;
    resize.NewHeight = c.size;
    std::vector<int> percents;
    resize.OnProgress = [&](const void* sender, int percent) {
      EXPECT_EQ(sender, &resize);
      percents.push_back(percent);
    };
    resize.ApplyOnDest(source, result);
    EXPECT_EQ(percents, c.percents) << c.size;
    EXPECT_EQ(resize.LastPercent, 100);
  }
}

TEST(Resample, ProgressErrorStopsBeforeTheColumnItReports) {
  // Same size with Triangle copies the picture. The column pass reports 85
  // percent just before column 10; a callback that fails there leaves
  // columns 0 to 9 written and the rest as they were.
  TDibGraphic source;
  MakeImage(source, 20, 3, ImageFormat::Rgb24, [](int x, int) { return 0x0A0A0Au * x; });
  TDibGraphic dest;
  dest.NewImage(20, 3, ImageFormat::Rgb24, nullptr, 0, 0);
  dest.Fill(0x123456);
  TImageTransform transform;
  transform.OnProgress = [](const void*, int percent) {
    if (percent == 85) throw EVavoravaError("stop");
  };
  EXPECT_THROW(Resample(source, dest, TriangleFilter, 1.0f, transform), EVavoravaError);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 20; ++x) {
      EXPECT_EQ(dest.GetPixelColor(x, y), x < 10 ? 0x0A0A0Au * x : 0x123456u) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace corvelle
