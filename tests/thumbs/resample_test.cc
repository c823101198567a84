/*
 * Tests the filtered resize path: the kernel table's values and supports, small resizes traced by
 * hand, the size checks and their messages, palette handling, progress reports, and a bit-exact
 * comparison with a plain reference resampler. ReferenceLists builds the weighted taps of each
 * output position. ReferenceResample applies them first along rows into a width x source_height
 * work buffer, then down its columns. The step that adds one tap is passed in, so an
 * extended-precision sum and a double sum can be compared. FilteredResize configures a
 * ResizeTransform (filtered, filter, size) and calls ApplyOnDest, as most tests here do.
 */
#include "thumbs/resample.h"

#include <array>
#include <cmath>
#include <cstdint>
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
void FilteredResize(const Image& source, Image& result, int width, int height,
                    ResizeFilter filter) {
  ResizeTransform resize;
  resize.set_filtered(true);
  resize.set_filter(filter);
  resize.SetSize(width, height);
  resize.ApplyOnDest(source, result);
}

// Each point is traced through the kernel's formula. Triangle is 1 - |x|, so K(0.25) = 0.75.
// Hermite at 0.25 gives 2/64 - 3/16 + 1 = 0.84375. Bell at 1.25 gives 0.5 x 0.25^2 = 0.03125.
// BSpline at 1.5 gives 0.5^3 / 6.
TEST(ResizeFilterTable, KernelsAndSupports) {
  struct Case {
    ResizeFilter filter;
    float support;
    std::vector<std::pair<float, float>> values;  // x, K(x)
  };
  const std::vector<Case> cases = {
      {ResizeFilter::kTriangle, 1.0f, {{0.0f, 1.0f}, {0.25f, 0.75f}, {-0.5f, 0.5f}, {1.0f, 0.0f}}},
      {ResizeFilter::kHermite, 1.0f, {{0.0f, 1.0f}, {0.5f, 0.5f}, {-0.25f, 0.84375f}, {1.0f, 0.0f}}},
      {ResizeFilter::kBell,
       1.5f,
       {{0.0f, 0.75f}, {0.5f, 0.5f}, {-1.0f, 0.125f}, {1.25f, 0.03125f}, {1.5f, 0.0f}}},
      {ResizeFilter::kBSpline,
       2.0f,
       {{0.0f, float(2.0L / 3.0L)},
        {1.0f, float(1.0L / 6.0L)},
        {-1.5f, float(0.125L / 6.0L)},
        {2.0f, 0.0f}}},
      {ResizeFilter::kLanczos3, 3.0f, {{0.0f, 1.0f}, {3.0f, 0.0f}, {-3.5f, 0.0f}}},
      {ResizeFilter::kMitchell,
       2.0f,
       {{0.0f, float(16.0L / 18.0L)}, {-1.0f, float(1.0L / 18.0L)}, {2.0f, 0.0f}}},
  };
  for (const Case& c : cases) {
    // The table is indexed by the enum's numeric value, so its order must follow the enum.
    const FilterEntry& entry = ResizeFilterTable[static_cast<std::size_t>(c.filter)];
    EXPECT_EQ(entry.support, c.support) << int(c.filter);
    for (const auto& [x, expected] : c.values) {
      // Equality is exact: the kernel must return the float nearest each value, which is why the
      // fractions are formed in long double and then rounded once.
      EXPECT_EQ(entry.kernel(x), expected) << int(c.filter) << " at " << x;
    }
  }
  // Lanczos3 near 1 is a sinc zero computed in single precision: tiny, not 0.
  EXPECT_NE(Lanczos3Filter(1.0f), 0.0f);
  EXPECT_LT(std::abs(Lanczos3Filter(1.0f)), 1e-6f);
}

// Enlarging 2 columns to 4 maps the ends onto each other with scale (4 - 1) / (2 - 1) = 3. Output
// 1 sits at source 1/3, so it takes 2/3 of column 0 and 1/3 of column 1, giving 85 or 170.
TEST(Resample, TriangleWidensTwoColumnsEvenly) {
  const std::vector<std::pair<std::vector<int>, std::vector<int>>> cases = {
      {{0, 255}, {0, 85, 170, 255}},
      {{255, 0}, {255, 170, 85, 0}},
  };
  for (const auto& [columns, expected] : cases) {
    Image source;
    Image result;
    MakeGrayColumns(source, columns, 2);
    FilteredResize(source, result, 4, 2, ResizeFilter::kTriangle);
    EXPECT_EQ(RowLevels(result, 0), expected);
    EXPECT_EQ(RowLevels(result, 1), expected);
  }
}

// At the same size every tap lies at a whole offset. Triangle gives K(0) = 1 and K(1) = 0, a plain
// copy. BSpline gives 2/3 x 255 = 170 and 1/6 x 255. Mitchell gives 16/18 x 255 ≈ 226.7 -> 227 and
// 1/18 x 255 ≈ 14.2 -> 14.
TEST(Resample, SameSizeKernelsSpreadAPeakRow) {
  const std::vector<std::pair<ResizeFilter, std::vector<int>>> cases = {
      {ResizeFilter::kTriangle, {0, 0, 255, 0, 0}},
      // The side value 42.5 rounds to the even 42.
      {ResizeFilter::kBSpline, {0, 42, 170, 42, 0}},
      {ResizeFilter::kMitchell, {0, 14, 227, 14, 0}},
  };
  Image source;
  MakeImage(source, 5, 5, ImageFormat::kRgb24, [](int, int y) { return y == 2 ? 0xFFFFFFu : 0u; });
  for (const auto& [filter, expected] : cases) {
    Image result;
    FilteredResize(source, result, 5, 5, filter);
    for (int x = 0; x < 5; ++x) EXPECT_EQ(ColumnLevels(result, x), expected) << int(filter);
    // A direct pixel read must agree with the level lists: the peak row's level in all three
    // channels.
    EXPECT_EQ(result.GetPixelColour(3, 2), MakeColour(expected[2], expected[2], expected[2]));
  }
}

TEST(Resample, ShrinkingAUniformImageKeepsTheWeightSums) {
  // Lanczos3's weights add up to slightly less than 1 and are not normalised.
  const std::vector<std::pair<ResizeFilter, int>> cases = {
      {ResizeFilter::kLanczos3, 254},
      {ResizeFilter::kTriangle, 255},
      {ResizeFilter::kMitchell, 255},
  };
  Image source;
  MakeImage(source, 100, 2, ImageFormat::kRgb24, [](int, int) { return 0xFFFFFFu; });
  for (const auto& [filter, level] : cases) {
    Image result;
    // 100 -> 50 is a shrink with scale 49/99, so the kernel is widened by 99/49 and its weights
    // are divided by the same factor.
    FilteredResize(source, result, 50, 2, filter);
    for (ColourRGB colour : fixtures::Colours(result)) {
      ASSERT_EQ(colour, MakeColour(level, level, level)) << int(filter);
    }
  }
}

// With a one-pixel line, tap j = 1 reflects to 2 x 1 - 1 - 1 = 0 and counts, while j = -1 (-> 1)
// and j = 2 (-> -1) stay outside and add nothing. Output 1 at centre 0.25 sums K(0.25) + K(0.75) ≈
// 0.890 + 0.270. That is about 232 for a level of 200, above the source because Lanczos3 is not
// normalised.
TEST(Resample, TapsReflectedOutsideTheLineCountNothing) {
  Image source;
  Image result;
  MakeGrayColumns(source, {200}, 2);
  FilteredResize(source, result, 4, 2, ResizeFilter::kLanczos3);
  EXPECT_EQ(RowLevels(result, 0), (std::vector<int>{200, 232, 243, 232}));
  EXPECT_EQ(RowLevels(result, 1), (std::vector<int>{200, 232, 243, 232}));
}

TEST(Resample, UndershootAndOvershootAreClamped) {
  Image source;
  Image result;
  MakeGrayColumns(source, {0, 0, 255, 255}, 2);
  FilteredResize(source, result, 10, 2, ResizeFilter::kLanczos3);
  // Lanczos3's negative lobes push sums below 0 before the step and above 255 after it. Those
  // outputs come out as 0 and 255, not wrapped.
  EXPECT_EQ(RowLevels(result, 1), (std::vector<int>{0, 0, 0, 0, 77, 177, 255, 255, 255, 255}));
}

TEST(Resample, ColourBytesAreFilteredApart) {
  Image source;
  Image result;
  MakeImage(source, 2, 2, ImageFormat::kRgb24,
            [](int x, int) { return x == 0 ? MakeColour(255, 0, 30) : MakeColour(0, 255, 30); });
  FilteredResize(source, result, 4, 2, ResizeFilter::kTriangle);
  // Channels are filtered apart: pixel 1 of row 0 sits a third of the way across, so red is 2/3 x
  // 255 = 170, green 1/3 x 255 = 85, and the shared blue stays 30.
  EXPECT_EQ(fixtures::Colours(result)[1], MakeColour(170, 85, 30));
}

TEST(Resample, SizeLimits) {
  Image one_pixel;
  MakeImage(one_pixel, 1, 1, ImageFormat::kRgb24, [](int, int) { return 0x646464u; });
  Image result;
  // From one pixel, a tap and its reflection both land on pixel 0. At centre 1/3, Triangle gives
  // 2/3 + 1/3 = 1, so every output keeps the level 0x64.
  FilteredResize(one_pixel, result, 3, 2, ResizeFilter::kTriangle);
  for (ColourRGB colour : fixtures::Colours(result)) EXPECT_EQ(colour, 0x646464u);

  // A bare ImageTransform only serves as Resample's progress source; Resample takes the kernel and
  // its support directly.
  ImageTransform transform;
  // Any destination side of 1 is refused before a pixel is written, even when the other side is 5.
  const std::vector<std::pair<int, int>> too_small = {{1, 5}, {5, 1}, {1, 1}};
  for (const auto& [width, height] : too_small) {
    Image dest;
    dest.NewImage(width, height, ImageFormat::kRgb24, nullptr, 0, 0);
    dest.Fill(0x123456);
    try {
      Resample(one_pixel, dest, TriangleFilter, 1.0f, transform);
      ADD_FAILURE() << width << "x" << height;
    } catch (const ImageError& e) {
      EXPECT_STREQ(e.what(), "Destination graphic too small");
    }
    EXPECT_EQ(dest.GetPixelColour(0, 0), 0x123456u);  // untouched
  }

  // The source is checked first.
  Image empty;
  // The 1 x 1 destination would fail on its own, so getting the source message shows the order of
  // the checks.
  Image dest;
  dest.NewImage(1, 1, ImageFormat::kRgb24, nullptr, 0, 0);
  try {
    Resample(empty, dest, TriangleFilter, 1.0f, transform);
    ADD_FAILURE();
  } catch (const ImageError& e) {
    EXPECT_STREQ(e.what(), "Source graphic too small");
  }
}

// A palette source is filtered through its colours. The result keeps the palette format and holds,
// at each pixel, the entry nearest to the colour the 24-bit copy gives.
TEST(Resample, PaletteSourcesAndDestinationsGoThroughColours) {
  std::mt19937 random(7);
  Image source;
  fixtures::MakeRandomImage(source, 9, 7, ImageFormat::kPalette8, random);
  Image as_rgb;
  MakeImage(as_rgb, 9, 7, ImageFormat::kRgb24,
            [&](int x, int y) { return source.GetPixelColour(x, y); });

  Image expected;
  FilteredResize(as_rgb, expected, 5, 11, ResizeFilter::kMitchell);
  Image from_palette;
  FilteredResize(source, from_palette, 5, 11, ResizeFilter::kMitchell);
  ASSERT_EQ(from_palette.format(), ImageFormat::kPalette8);
  ASSERT_EQ(from_palette.width(), 5);
  for (int y = 0; y < 11; ++y) {
    for (int x = 0; x < 5; ++x) {
      EXPECT_EQ(from_palette.GetPixelIndex(x, y),
                fixtures::NearestEntry(source.palette(), expected.GetPixelColour(x, y)))
          << x << "," << y;
    }
  }
}

// The resampler written out plainly from its rules, with the step that adds
// one tap to a float sum as a parameter.
using SumStep = float (*)(float sum, std::uint8_t byte, float weight);

// The rule: product and sum at extended precision, rounded to a float.
float ExtendedStep(float sum, std::uint8_t byte, float weight) {
  // The widening happens before the multiply, so the product of an 8-bit byte and a 24-bit float
  // is exact. Only the sum and the final float conversion round.
  return static_cast<float>(static_cast<long double>(sum) +
                            static_cast<long double>(byte) * static_cast<long double>(weight));
}

// The tempting shortcut in double, which is not always the same.
float DoubleStep(float sum, std::uint8_t byte, float weight) {
  // The product is exact in double as well, so this step differs only in how the sum rounds: first
  // to double, then again to float.
  return static_cast<float>(static_cast<double>(sum) +
                            static_cast<double>(byte) * static_cast<double>(weight));
}

// One input of an output pixel. A weight of 0 marks a tap still outside the line after reflection;
// apply skips it without reading index 0.
struct ReferenceTap {
  int index;
  float weight;
};

// Returns, for each of dest_length output positions, its taps in ascending source order. That is
// the order in which apply adds them.
std::vector<std::vector<ReferenceTap>> ReferenceLists(int source_length, int dest_length,
                                                      ResizeFilter filter) {
  const FilterEntry& entry = ResizeFilterTable[static_cast<std::size_t>(filter)];
  // The ratio matches first with first and last with last pixel, e.g. 2 -> 4 gives 3. A one-pixel
  // line has no span, so dest / source is used instead.
  const long double span_ratio =
      source_length > 1 ? static_cast<long double>(dest_length - 1) / (source_length - 1)
                        : static_cast<long double>(dest_length) / source_length;
  const float scale = static_cast<float>(span_ratio);
  const bool shrinking = scale < 1.0f;
  // When shrinking, the kernel is stretched by 1 / scale and each weight is divided by the
  // stretch, so the window widens to support / scale. For Triangle at 100 -> 50 that is about
  // 2.02.
  const float width = shrinking
                          ? static_cast<float>(entry.support / static_cast<long double>(scale))
                          : entry.support;
  const float stretch = shrinking ? static_cast<float>(1.0L / scale) : 1.0f;
  std::vector<std::vector<ReferenceTap>> lists(static_cast<std::size_t>(dest_length));
  for (int i = 0; i < dest_length; ++i) {
    // The centre of output i is computed in long double and rounded to float once, and later steps
    // start from that float.
    const float centre = static_cast<float>(static_cast<long double>(i) / scale);
    // The window is inclusive at both ends. Taps at the exact edge of the support weigh 0 and are
    // dropped below.
    const auto first = static_cast<long long>(std::floor(static_cast<long double>(centre) - width));
    const auto last = static_cast<long long>(std::ceil(static_cast<long double>(centre) + width));
    for (long long j = first; j <= last; ++j) {
      const long double offset = static_cast<long double>(centre) - j;
      const float weight =
          shrinking ? static_cast<float>(entry.kernel(static_cast<float>(offset / stretch)) /
                                         static_cast<long double>(stretch))
                    : entry.kernel(static_cast<float>(offset));
      // Zero weights are dropped before reflection, so they leave no tap at all.
      if (weight == 0.0f) continue;
      long long n = j;
      // Reflection examples: on a line of 5, j = -1 reads pixel 1, while j = 5 gives 2 x 5 - 5 - 1
      // = 4.
      if (j < 0) n = -j;
      if (j >= source_length) n = 2LL * source_length - j - 1;
      // A window wider than the line can reflect past the other end. Such a tap stays in the list
      // with weight 0, so it counts nothing.
      if (n < 0 || n >= source_length) {
        lists[static_cast<std::size_t>(i)].push_back({0, 0.0f});
      } else {
        lists[static_cast<std::size_t>(i)].push_back({static_cast<int>(n), weight});
      }
    }
  }
  return lists;
}

// Sums above 255 become 255. Sums below 0, and NaN (which fails the >= test), become 0. Otherwise
// the sum rounds to nearest in the default rounding mode, so 42.5 -> 42 and 17.5 -> 18.
std::uint8_t ReferenceByte(float sum) {
  if (sum > 255.0f) return 255;
  if (!(sum >= 0.0f)) return 0;
  return static_cast<std::uint8_t>(std::nearbyint(sum));  // halves to even
}

// Every output colour of `source` filtered to width x height, row by row.
std::vector<ColourRGB> ReferenceResample(const Image& source, int width, int height,
                                         ResizeFilter filter, SumStep step) {
  const int source_width = source.width();
  const int source_height = source.height();
  // Blue, green, red of one pixel.
  using Bytes = std::vector<std::array<std::uint8_t, 3>>;
  const auto split = [](ColourRGB colour) {
    return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(colour),
                                       static_cast<std::uint8_t>(colour >> 8),
                                       static_cast<std::uint8_t>(colour >> 16)};
  };
  // Each channel is summed over the taps in list order with the given step. Float sums round at
  // every addition, so the order is part of the rule.
  const auto apply = [&](const std::vector<ReferenceTap>& taps, const auto& pixel) {
    float sums[3] = {};
    for (const ReferenceTap& tap : taps) {
      if (tap.weight == 0.0f) continue;
      const std::array<std::uint8_t, 3> bytes = pixel(tap.index);
      for (int b = 0; b < 3; ++b) sums[b] = step(sums[b], bytes[b], tap.weight);
    }
    return std::array<std::uint8_t, 3>{ReferenceByte(sums[0]), ReferenceByte(sums[1]),
                                       ReferenceByte(sums[2])};
  };

  // The horizontal pass stores bytes already clamped and rounded, so the vertical pass filters
  // 8-bit values, not float sums.
  Bytes work(static_cast<std::size_t>(width) * source_height);  // width x source_height
  // The tap lists depend only on the lengths, so one set serves every row, and likewise every
  // column below.
  const auto rows = ReferenceLists(source_width, width, filter);
  for (int k = 0; k < source_height; ++k) {
    for (int i = 0; i < width; ++i) {
      work[static_cast<std::size_t>(k) * width + i] =
          apply(rows[static_cast<std::size_t>(i)],
                [&](int x) { return split(source.GetPixelColour(x, k)); });
    }
  }
  std::vector<ColourRGB> colours(static_cast<std::size_t>(width) * height);
  const auto columns = ReferenceLists(source_height, height, filter);
  for (int k = 0; k < width; ++k) {
    for (int i = 0; i < height; ++i) {
      const auto bytes = apply(columns[static_cast<std::size_t>(i)], [&](int y) {
        return work[static_cast<std::size_t>(y) * width + k];
      });
      // Outputs are stored row by row, and MakeColour takes red first, so the blue-first bytes go
      // in reverse.
      colours[static_cast<std::size_t>(i) * width + k] = MakeColour(bytes[2], bytes[1], bytes[0]);
    }
  }
  return colours;
}

// The same six filters whose kernels the table test checks.
constexpr ResizeFilter kAllFilters[] = {ResizeFilter::kTriangle, ResizeFilter::kHermite,
                                        ResizeFilter::kBell,     ResizeFilter::kBSpline,
                                        ResizeFilter::kLanczos3, ResizeFilter::kMitchell};

// What a palette destination holds for the reference colours.
std::vector<ColourRGB> NearestColours(const Palette& palette,
                                      const std::vector<ColourRGB>& colours) {
  std::vector<ColourRGB> nearest;
  for (ColourRGB colour : colours) {
    // The entry is turned back into a colour so it can be compared with what Colours reads from
    // the result.
    const PaletteEntry& e =
        palette.entries[static_cast<std::size_t>(fixtures::NearestEntry(palette, colour))];
    nearest.push_back(MakeColour(e.red, e.green, e.blue));
  }
  return nearest;
}

TEST(Resample, MatchesThePlainExtendedPrecisionRules) {
  struct Case {
    int source_width, source_height, width, height;
  };
  // Each case runs with every filter, and each filter with and without a progress callback.
  const std::vector<Case> cases = {
      // Shrinking (with short last blocks), enlarging, the same size.
      {37, 23, 10, 7},
      {5, 4, 23, 17},
      {13, 9, 13, 9},
      {160, 90, 57, 41},
      // One-pixel sources.
      {1, 1, 3, 2},
      {1, 6, 4, 3},
      // Huge ratios: tiny weights, windows wider than the line.
      {1000, 3, 2, 5},
      {2, 3, 1000, 2},
      {3, 1000, 4, 2},
      {3, 2, 2, 1000},
      // Long lines, filtered a stretch at a time.
      {2500, 3, 9, 4},
      {3, 2500, 4, 9},
  };
  // The seed is fixed, so each run sees the same random pictures.
  std::mt19937 random(11);
  for (const Case& c : cases) {
    Image source;
    fixtures::MakeRandomImage(source, c.source_width, c.source_height, ImageFormat::kRgb24, random);
    for (ResizeFilter filter : kAllFilters) {
      const std::vector<ColourRGB> expected =
          ReferenceResample(source, c.width, c.height, filter, ExtendedStep);
      // A progress callback may look at the result between two columns, so
      // with one the columns are stored one by one.
      for (bool watched : {false, true}) {
        ResizeTransform resize;
        resize.set_filtered(true);
        resize.set_filter(filter);
        resize.SetSize(c.width, c.height);
        // An empty callback is enough to switch the implementation to the column-by-column
        // storage.
        if (watched) resize.set_on_progress([](const void*, int) {});
        Image result;
        resize.ApplyOnDest(source, result);
        // The comparison is exact, with no tolerance per channel.
        ASSERT_EQ(fixtures::Colours(result), expected)
            << c.source_width << "x" << c.source_height << " -> " << c.width << "x" << c.height
            << ", filter " << int(filter) << (watched ? ", watched" : "");
      }
    }
  }
}

TEST(Resample, PaletteImagesMatchThePlainRulesToo) {
  std::mt19937 random(12);
  Image palette_source;
  fixtures::MakeRandomImage(palette_source, 29, 17, ImageFormat::kPalette8, random);
  Image gray_source;
  fixtures::MakeRandomImage(gray_source, 17, 29, ImageFormat::kGray4, random);
  Image rgb_source;
  fixtures::MakeRandomImage(rgb_source, 17, 29, ImageFormat::kRgb24, random);
  for (ResizeFilter filter : kAllFilters) {
    for (const Image* source : {&palette_source, &gray_source}) {
      // Into its own format and palette, and into 24 bits.
      const std::vector<ColourRGB> expected =
          ReferenceResample(*source, 11, 37, filter, ExtendedStep);
      Image same;
      FilteredResize(*source, same, 11, 37, filter);
      // Without a forced format, the result keeps the source's format and palette, and each pixel
      // holds the nearest entry to the reference colour.
      ASSERT_EQ(same.format(), source->format());
      EXPECT_EQ(fixtures::Colours(same), NearestColours(source->palette(), expected))
          << int(source->format()) << ", filter " << int(filter);

      ResizeTransform resize;
      resize.set_filtered(true);
      resize.set_filter(filter);
      resize.SetSize(11, 37);
      resize.set_force_format(true);
      resize.set_target_format(ImageFormat::kRgb24);
      Image rgb;
      resize.ApplyOnDest(*source, rgb);
      // Forced to 24 bits, the filtered colours come out as the reference computes them, with no
      // palette step.
      EXPECT_EQ(fixtures::Colours(rgb), expected)
          << int(source->format()) << ", filter " << int(filter);
    }
    ResizeTransform resize;
    resize.set_filtered(true);
    resize.set_filter(filter);
    resize.SetSize(40, 9);
    resize.set_force_format(true);
    resize.set_target_format(ImageFormat::kPalette8);
    Image palette_result;
    resize.ApplyOnDest(rgb_source, palette_result);
    // The palette is taken from the result itself, since this test does not fix which palette a
    // forced Palette8 result gets.
    EXPECT_EQ(fixtures::Colours(palette_result),
              NearestColours(palette_result.palette(),
                             ReferenceResample(rgb_source, 40, 9, filter, ExtendedStep)))
        << "filter " << int(filter);
  }
}

// A kernel that weighs every tap 0.
float NoWeight(float) { return 0.0f; }

// Every tap is skipped, so every sum stays 0. The fill turning black shows every pixel is still
// written.
TEST(Resample, AKernelWithoutWeightsGivesBlack) {
  Image source;
  MakeImage(source, 7, 5, ImageFormat::kRgb24, [](int, int) { return 0xFFFFFFu; });
  Image dest;
  dest.NewImage(4, 3, ImageFormat::kRgb24, nullptr, 0, 0);
  dest.Fill(0x123456);
  ImageTransform transform;
  Resample(source, dest, NoWeight, 2.0f, transform);
  for (ColourRGB colour : fixtures::Colours(dest)) EXPECT_EQ(colour, 0u);
}

TEST(Resample, TinyWeightsKeepTheExtendedPrecision) {
  // Shrinking 17 pixels to 7 with BSpline, output pixel 5 starts with a
  // weight of about 1e-22 on pixel 8. With these levels the next product,
  // 5 x 0.0885 for pixel 11, is exactly halfway between two floats: the
  // extended sum still holds the tiny first product and rounds up, a double
  // sum has lost it and rounds to even. The pixel ends at exactly 17.5 (18)
  // by the rules, at 17.4999981 (17) in double.
  std::vector<int> levels(17, 0);
  levels[8] = 129;
  levels[11] = 5;
  levels[13] = 5;
  levels[14] = 69;
  Image along_rows;
  MakeGrayColumns(along_rows, levels, 2);
  Image along_columns;
  MakeImage(along_columns, 2, 17, ImageFormat::kRgb24, [&](int, int y) {
    const auto v = static_cast<std::uint8_t>(levels[static_cast<std::size_t>(y)]);
    return MakeColour(v, v, v);
  });
  // The same levels run once along a row and once down a column, so both passes are checked.
  const std::vector<std::pair<const Image*, std::pair<int, int>>> cases = {
      {&along_rows, {7, 2}}, {&along_columns, {2, 7}}};
  for (const auto& [source, size] : cases) {
    const auto [width, height] = size;
    const std::vector<ColourRGB> expected =
        ReferenceResample(*source, width, height, ResizeFilter::kBSpline, ExtendedStep);
    // This checks that the case really separates the two steps; otherwise the final assertion
    // would prove nothing.
    ASSERT_NE(ReferenceResample(*source, width, height, ResizeFilter::kBSpline, DoubleStep),
              expected)
        << width << "x" << height;
    Image result;
    FilteredResize(*source, result, width, height, ResizeFilter::kBSpline);
    EXPECT_EQ(fixtures::Colours(result), expected) << width << "x" << height;
  }
}

// The sequence is fixed for each size: 6 reports for 2 x 2 and 38 for 10 x 10, rising from 0 to
// 100. The default filter is used here.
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
    Image source;
    Image result;
    MakeImage(source, c.size, c.size, ImageFormat::kRgb24, [](int, int) { return 0u; });
    ResizeTransform resize;
    resize.set_filtered(true);
    resize.SetSize(c.size, c.size);
    std::vector<int> percents;
    resize.set_on_progress([&](const void* sender, int percent) {
      // Each report names the transform itself as its sender.
      EXPECT_EQ(sender, &resize);
      percents.push_back(percent);
    });
    resize.ApplyOnDest(source, result);
    EXPECT_EQ(percents, c.percents) << c.size;
    // The last reported value stays readable after the call.
    EXPECT_EQ(resize.last_percent(), 100);
  }
}

TEST(Resample, ProgressErrorStopsBeforeTheColumnItReports) {
  // Same size with Triangle copies the picture. The column pass reports 85
  // percent just before column 10; a callback that fails there leaves
  // columns 0 to 9 written and the rest as they were.
  Image source;
  // Column x has level 10 x x in all three channels, so each written column can be told apart from
  // the fill.
  MakeImage(source, 20, 3, ImageFormat::kRgb24, [](int x, int) { return 0x0A0A0Au * x; });
  Image dest;
  dest.NewImage(20, 3, ImageFormat::kRgb24, nullptr, 0, 0);
  dest.Fill(0x123456);
  ImageTransform transform;
  transform.set_on_progress([](const void*, int percent) {
    // The callback's ImageError leaves Resample as it is, so the test can check exactly which
    // columns were written.
    if (percent == 85) throw ImageError("stop");
  });
  EXPECT_THROW(Resample(source, dest, TriangleFilter, 1.0f, transform), ImageError);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 20; ++x) {
      EXPECT_EQ(dest.GetPixelColour(x, y), x < 10 ? 0x0A0A0Au * x : 0x123456u) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace corvelle
