/*
 * Tests ResizeTransform as callers use it. The base transform has no operation. The defaults and
 * the choice of stretch mode depend on size and format. The result's format, palette and
 * resolution are checked on both the stretch and the filtered path. Further tests cover progress
 * reports, in-place Apply that leaves the image unchanged on failure, saving through the bitmap
 * and JPEG codecs, and one image serving as both source and destination. GrayRamp gives the
 * palette sources a known, non-default palette.
 */
#include "thumbs/resize_transform.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codecs/bmp_codec.h"
#include "codecs/jpeg_codec.h"
#include "image/stream.h"
#include "thumbs/image_fixtures.h"

namespace corvelle {
namespace {

using fixtures::MakeImage;

// Builds count entries: red rises from 0 to 255, green falls as 255 - red, blue is 7. Count must
// be at least 2, since it divides by count - 1; for 200, entry 199 has red 255.
Palette GrayRamp(int count) {
  Palette palette;
  palette.count = static_cast<std::uint16_t>(count);
  for (int i = 0; i < count; ++i) {
    const auto v = static_cast<std::uint8_t>(i * 255 / (count - 1));
    palette.entries[static_cast<std::size_t>(i)] = {v, static_cast<std::uint8_t>(255 - v), 7, 0};
  }
  return palette;
}

TEST(ImageTransform, BaseHasNoTransform) {
  ImageTransform transform;
  Image source;
  Image dest;
  MakeImage(source, 3, 2, ImageFormat::kRgb24, [](int, int) { return 0x010203u; });
  try {
    // The base class throws from ApplyOnDest with a message naming the class and method.
    transform.ApplyOnDest(source, dest);
    ADD_FAILURE();
  } catch (const ImageError& e) {
    EXPECT_STREQ(e.what(), "Method \"ApplyOnDest\" not implemented for TImageTransform class");
  }
  // Apply fails the same way and leaves the image alone.
  EXPECT_THROW(transform.Apply(source), ImageError);
  EXPECT_EQ(source.width(), 3);
  EXPECT_EQ(source.GetPixelColour(2, 1), 0x010203u);
  // No progress report was made, so the last percent stays at its empty value.
  EXPECT_EQ(transform.last_percent(), kNoPercent);
}

TEST(ResizeTransform, Defaults) {
  ResizeTransform resize;
  EXPECT_EQ(resize.ClassName(), "TResizeTransform");
  EXPECT_EQ(resize.width(), 300);
  EXPECT_EQ(resize.height(), 200);
  EXPECT_FALSE(resize.filtered());
  EXPECT_FALSE(resize.force_format());
  EXPECT_EQ(resize.target_format(), ImageFormat::kRgb24);
  EXPECT_EQ(resize.filter(), ResizeFilter::kTriangle);
  EXPECT_FALSE(resize.on_progress());
  EXPECT_EQ(resize.last_percent(), kNoPercent);

  Image source;
  Image dest;
  MakeImage(source, 40, 30, ImageFormat::kGray8, [](int x, int) { return x * 6; });
  // Without a forced format, the Gray8 source stays Gray8 even though the target format is Rgb24.
  resize.ApplyOnDest(source, dest);
  EXPECT_EQ(dest.width(), 300);
  EXPECT_EQ(dest.height(), 200);
  EXPECT_EQ(dest.format(), ImageFormat::kGray8);
}

TEST(ResizeTransform, StretchModeFollowsSizeAndFormat) {
  struct Case {
    int width;
    int height;
    ImageFormat format;
    StretchMode mode;
  };
  // In these cases only Rgb24 sources with more than 1024 pixels (33 x 32 = 1056, 1025 x 1) get
  // halftone. 32 x 32 = 1024 does not, and the other formats do not even at 300 x 200.
  const std::vector<Case> cases = {
      {33, 32, ImageFormat::kRgb24, StretchMode::kHalftone},
      {32, 32, ImageFormat::kRgb24, StretchMode::kColourOnColour},
      {1025, 1, ImageFormat::kRgb24, StretchMode::kHalftone},
      {300, 200, ImageFormat::kGray8, StretchMode::kColourOnColour},
      {300, 200, ImageFormat::kPalette8, StretchMode::kColourOnColour},
      {300, 200, ImageFormat::kMono1, StretchMode::kColourOnColour},
  };
  for (const Case& c : cases) {
    Image source;
    source.NewImage(c.width, c.height, c.format, nullptr, 0, 0);
    EXPECT_EQ(ChooseStretchMode(source), c.mode) << c.width << "x" << c.height;
  }

  // What the two modes give for alternating black and white columns shrunk
  // to a third: the averaging mode blends, the nearest-pixel mode picks.
  for (int width : {33, 30}) {
    const int height = 32;
    Image source;
    MakeImage(source, width, height, ImageFormat::kRgb24,
              [](int x, int) { return x % 3 == 0 ? 0xFFFFFFu : 0u; });
    ResizeTransform resize;
    resize.SetSize(width / 3, height);
    Image dest;
    resize.ApplyOnDest(source, dest);
    // At 33 x 32 the halftone mode averages each group of three columns with one white, giving 255
    // / 3 = 0x55. At 30 x 32 the nearest-pixel mode reads column 3x, which is always white.
    const ColourRGB expected = width == 33 ? 0x555555u : 0xFFFFFFu;
    for (ColourRGB colour : fixtures::Colours(dest)) ASSERT_EQ(colour, expected) << width;
  }
}

TEST(ResizeTransform, FormatAndPaletteOfTheResult) {
  const Palette ramp = GrayRamp(200);
  Image source;
  MakeImage(
      source, 20, 10, ImageFormat::kPalette8, [](int x, int y) { return x * 9 + y; }, &ramp);
  // The two resolutions differ so that a swapped copy would show.
  source.SetXDpi(72);
  source.SetYDpi(150);

  struct Case {
    bool force;
    ImageFormat target;
    ImageFormat format;
    const Palette* palette;  // null: no palette (Rgb24)
  };
  // Without force the target is ignored and the ramp is kept. A forced Palette8 also keeps the
  // source palette. Forced Gray8 and Palette4 get that format's default palette.
  const std::vector<Case> cases = {
      {false, ImageFormat::kRgb24, ImageFormat::kPalette8, &ramp},
      {true, ImageFormat::kPalette8, ImageFormat::kPalette8, &ramp},
      {true, ImageFormat::kRgb24, ImageFormat::kRgb24, nullptr},
      {true, ImageFormat::kGray8, ImageFormat::kGray8, &DefaultPalette(ImageFormat::kGray8)},
      {true, ImageFormat::kPalette4, ImageFormat::kPalette4, &DefaultPalette(ImageFormat::kPalette4)},
  };
  for (bool filtered : {false, true}) {
    for (const Case& c : cases) {
      ResizeTransform resize;
      resize.set_filtered(filtered);
      resize.set_force_format(c.force);
      resize.set_target_format(c.target);
      resize.SetSize(7, 5);
      Image dest;
      resize.ApplyOnDest(source, dest);
      SCOPED_TRACE(FormatName(c.target) + (filtered ? " filtered" : " stretched"));
      EXPECT_EQ(dest.format(), c.format);
      // The resolution is copied on both paths.
      EXPECT_EQ(dest.XDpi(), 72);
      EXPECT_EQ(dest.YDpi(), 150);
      if (c.palette != nullptr) {
        EXPECT_EQ(dest.palette().count, c.palette->count);
        for (int i = 0; i < c.palette->count; ++i) {
          const auto& got = dest.palette().entries[static_cast<std::size_t>(i)];
          const auto& want = c.palette->entries[static_cast<std::size_t>(i)];
          ASSERT_EQ(got.red, want.red) << i;
          ASSERT_EQ(got.green, want.green) << i;
          ASSERT_EQ(got.blue, want.blue) << i;
        }
      }
      // The stretch takes the nearest source pixel; a palette result holds
      // the entry nearest to its colour.
      if (filtered) continue;
      for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
          // The nearest source pixel uses integer division: x = 3 reads column 60 / 7 = 8, and row
          // y reads 2y.
          const ColourRGB original = source.GetPixelColour(x * 20 / 7, y * 10 / 5);
          if (c.palette == nullptr) {
            EXPECT_EQ(dest.GetPixelColour(x, y), original);
          } else {
            EXPECT_EQ(dest.GetPixelIndex(x, y),
                      fixtures::NearestEntry(dest.palette(), original));
          }
        }
      }
    }
  }
}

TEST(ResizeTransform, ProgressReports) {
  struct Case {
    bool filtered;
    std::vector<int> percents;
  };
  const std::vector<Case> cases = {
      {false, {0, 50, 100}},
      {true, {0, 20, 40, 60, 80, 100}},
  };
  Image source;
  MakeImage(source, 2, 2, ImageFormat::kRgb24, [](int, int) { return 0u; });
  for (const Case& c : cases) {
    ResizeTransform resize;
    resize.set_filtered(c.filtered);
    resize.SetSize(2, 2);
    std::vector<int> percents;
    resize.set_on_progress([&](const void* sender, int percent) {
      EXPECT_EQ(sender, &resize);
      percents.push_back(percent);
    });
    Image dest;
    resize.ApplyOnDest(source, dest);
    resize.ApplyOnDest(source, dest);  // every call starts afresh
    std::vector<int> twice = c.percents;
    twice.insert(twice.end(), c.percents.begin(), c.percents.end());
    EXPECT_EQ(percents, twice);
  }

  // A 1-pixel result: the stretch makes it, the resampler refuses it.
  ResizeTransform resize;
  resize.SetSize(1, 2);
  Image dest;
  resize.ApplyOnDest(source, dest);
  EXPECT_EQ(dest.width(), 1);
  resize.set_filtered(true);
  try {
    resize.ApplyOnDest(source, dest);
    ADD_FAILURE();
  } catch (const ImageError& e) {
    EXPECT_STREQ(e.what(), "Destination graphic too small");
  }
  EXPECT_EQ(dest.width(), 1);  // the blank image of the new size
}

TEST(ResizeTransform, ApplyChangesTheImageInPlaceAndFailsWithoutChange) {
  Image picture;
  MakeImage(picture, 64, 48, ImageFormat::kRgb24, [](int x, int y) { return MakeColour(x, y, 9); });
  picture.SetXDpi(300);
  picture.SetYDpi(300);

  ResizeTransform resize;
  resize.SetSize(16, 12);
  resize.Apply(picture);
  // The pixel buffer's address is kept to check later that failed calls do not replace it.
  const std::uint8_t* const pixels = picture.Bits();
  EXPECT_EQ(picture.width(), 16);
  EXPECT_EQ(picture.height(), 12);
  EXPECT_EQ(picture.format(), ImageFormat::kRgb24);
  EXPECT_EQ(picture.XDpi(), 300);
  // Each target pixel averages a 4 x 4 block: x from 4i to 4i + 3 -> 4i + 1.5.
  EXPECT_EQ(picture.GetPixelColour(2, 1), MakeColour(10, 6, 9));

  resize.set_filtered(true);
  resize.SetSize(1, 12);
  // The filtered path refuses a width of 1, and the unfiltered path fails on a width of 0.
  EXPECT_THROW(resize.Apply(picture), ImageError);
  resize.set_filtered(false);
  resize.SetSize(0, 12);
  EXPECT_ANY_THROW(resize.Apply(picture));
  EXPECT_EQ(picture.Bits(), pixels);  // not even replaced by a copy
  EXPECT_EQ(picture.width(), 16);
  EXPECT_EQ(picture.GetPixelColour(2, 1), MakeColour(10, 6, 9));
}

TEST(ResizeTransform, AppliedImagesSaveWithEitherCodec) {
  std::vector<std::unique_ptr<Codec>> codecs;
  codecs.push_back(std::make_unique<BmpCodec>());
  codecs.push_back(std::make_unique<JpegCodec>());
  for (const auto& codec : codecs) {
    SCOPED_TRACE(codec->Name());
    Image picture;
    MakeImage(picture, 50, 40, ImageFormat::kRgb24,
              [](int x, int y) { return MakeColour(x, y, 1); });
    ResizeTransform resize;
    resize.SetSize(25, 20);
    resize.Apply(picture);

    MemoryStream stream;
    codec->Write(picture, stream, {});
    ASSERT_GE(stream.Data().size(), 2u);
    // The codec named TBitmapGraphic writes a BMP, which starts with B M. The JPEG one starts with
    // the FF D8 start-of-image marker.
    const bool bitmap = codec->Name() == "TBitmapGraphic";
    EXPECT_EQ(stream.Data()[0], bitmap ? 'B' : 0xFF);
    EXPECT_EQ(stream.Data()[1], bitmap ? 'M' : 0xD8);
    stream.SetPosition(0);
    // Reading back into the same image gives the resized dimensions.
    codec->Read(stream, picture, {});
    EXPECT_EQ(picture.width(), 25);
    EXPECT_EQ(picture.height(), 20);
  }
}

TEST(ResizeTransform, SourceAndDestMayBeOneImage) {
  Image picture;
  MakeImage(picture, 4, 4, ImageFormat::kGray8, [](int x, int) { return x * 50; });
  ResizeTransform resize;
  resize.SetSize(8, 2);
  // The Gray8 picture is below the halftone rule, so the nearest pixel is taken: output x reads
  // source x / 2, giving the doubled levels.
  resize.ApplyOnDest(picture, picture);
  EXPECT_EQ(picture.width(), 8);
  EXPECT_EQ(fixtures::RowLevels(picture, 1), (std::vector<int>{0, 0, 50, 50, 100, 100, 150, 150}));
}

}  // namespace
}  // namespace corvelle
