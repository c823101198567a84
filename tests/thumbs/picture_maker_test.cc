// The picture maker: web copies and thumbnails of one picture from one
// reading of it. Thumbnails whose pixels are checked are written as BMP
// files, so that no JPEG loss hides what was made.
#include "thumbs/picture_maker.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <libexif/exif-data.h>

#include "codecs/exif_date_block.h"
#include "codecs/jpeg_codec.h"
#include "image/errors.h"
#include "image/registry.h"
#include "support/error_of.h"
#include "support/exif.h"
#include "support/files.h"
#include "support/pictures.h"
#include "support/temp_dir.h"
#include "support/libexif_data.h"
#include "thumbs/image_fixtures.h"
#include "thumbs/thumbnail_creator.h"
#include "thumbs/turned_photos.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<std::uint8_t>;
using fixtures::PictureBounds;
using test::ReadBytes;
using test::ReadPicture;
using test::TempDir;
using test::WritePicture;

constexpr ColourRGB kWhite = 0xFFFFFF;
constexpr ColourRGB kBlack = 0x000000;

std::string Describe(PictureSize size) {
  return std::to_string(size.width) + " x " + std::to_string(size.height);
}

std::string Describe(const Rect& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ") " +
         Describe(PictureSize{r.right - r.left, r.bottom - r.top});
}

// What reading the file gives: its pixels' size and its Exif block.
ReadResult FactsOf(const std::string& path) {
  Image image;
  return LoadImageFile(path, image, ReadOptions{});
}

// A photograph-like JPEG: smooth colours that differ everywhere.
void WritePhoto(const std::string& path, int width, int height) {
  WritePicture(path, width, height, ImageFormat::kRgb24, [&](int x, int y) {
    return MakeColour(static_cast<std::uint8_t>(x * 255 / width),
                      static_cast<std::uint8_t>(y * 255 / height),
                      static_cast<std::uint8_t>((x + y) * 255 / (width + height)));
  });
}

// A picture marked in its four quarters as test::kMarkedQuarters.
void WriteQuarters(const std::string& path, int width, int height) {
  WritePicture(path, width, height, ImageFormat::kRgb24,
               [&](int x, int y) { return test::kMarkedQuarters[2 * y / height][2 * x / width]; });
}

TEST(PictureMaker, MakesAWebCopyWithinTheLimit) {
  struct Case {
    PictureSize picture;
    PictureSize web_copy;
  };
  const Case cases[] = {
      {{400, 300}, {200, 150}},  // landscape
      {{300, 400}, {150, 200}},  // portrait
      {{150, 100}, {150, 100}},  // smaller: not enlarged
      {{200, 120}, {200, 120}},  // exactly at the limit
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.picture));
    WritePhoto(dir / "photo.jpg", c.picture.width, c.picture.height);
    PictureMaker maker;
    const MadePicture made =
        maker.Make({.picture = dir / "photo.jpg",
                    .web_copy = WebCopyRequest{.path = dir / "web.jpg", .longest_side = 200}});
    ASSERT_TRUE(made.made);
    EXPECT_EQ(Describe(made.upright_size), Describe(c.picture));
    EXPECT_EQ(Describe(made.web_copy_size), Describe(c.web_copy));
    EXPECT_EQ(Describe(FactsOf(dir / "web.jpg").size), Describe(c.web_copy));
    // The picture itself, only scaled.
    const auto web_copy = ReadPicture(dir / "web.jpg");
    const auto picture = ReadPicture(dir / "photo.jpg");
    for (const auto& [x, y] : {std::pair{0.25, 0.25}, {0.75, 0.5}, {0.5, 0.9}}) {
      const ColourRGB expected =
          picture->GetPixelColour(int(x * c.picture.width), int(y * c.picture.height));
      const ColourRGB colour =
          web_copy->GetPixelColour(int(x * c.web_copy.width), int(y * c.web_copy.height));
      EXPECT_TRUE(test::ColourNear(colour, expected)) << std::hex << colour << " " << expected;
    }
  }
}

// Whatever way a photograph is stored, its web copy and thumbnails show it
// upright, fitted by its upright size.
TEST(PictureMaker, TurnsEveryOrientationUpright) {
  TempDir dir;
  test::ForEachTurnedPhoto(dir, [&](const std::string& photo, bool exact) {
    PictureMaker maker;
    maker.set_exact(exact);
    const MadePicture made = maker.Make(
        {.picture = photo,
         .web_copy = WebCopyRequest{.path = dir / "web.jpg", .longest_side = 100},
         .thumbnails = {{dir / "crop.bmp", dir / "crop2.bmp", 40, 40, ThumbnailFit::kCrop},
                        {dir / "box.bmp", "", 60, 60, ThumbnailFit::kBox}}});
    ASSERT_TRUE(made.made);
    EXPECT_EQ(Describe(made.upright_size), "160 x 80");
    EXPECT_EQ(Describe(made.web_copy_size), "100 x 50");

    // Each file: where its quarters' middles lie (of a 2 x 2 grid).
    struct Look {
      const char* file;
      int left, top, right, bottom;
    };
    for (const Look& look : {Look{"web.jpg", 0, 0, 100, 50}, Look{"crop.bmp", 0, 0, 40, 40},
                             Look{"crop2.bmp", 0, 0, 80, 80}, Look{"box.bmp", 0, 15, 60, 45}}) {
      const auto image = ReadPicture(dir / look.file);
      for (int quarter = 0; quarter < 4; ++quarter) {
        const int x = look.left + (look.right - look.left) * (1 + 2 * (quarter % 2)) / 4;
        const int y = look.top + (look.bottom - look.top) * (1 + 2 * (quarter / 2)) / 4;
        const ColourRGB colour = image->GetPixelColour(x, y);
        EXPECT_TRUE(test::ColourNear(colour, test::kMarkedQuarters[quarter / 2][quarter % 2]))
            << look.file << ", quarter " << quarter << ": " << std::hex << colour;
      }
    }
    EXPECT_EQ(ReadPicture(dir / "box.bmp")->GetPixelColour(30, 13), kWhite);
  });
}

// A crop thumbnail is the middle of the picture scaled to cover the box; a
// 2 x 1 picture halves evenly, so every pixel has its quarter's colour.
TEST(PictureMaker, CropsTheMiddleOfWideAndTallPictures) {
  TempDir dir;
  for (const PictureSize picture : {PictureSize{200, 100}, PictureSize{100, 200}}) {
    SCOPED_TRACE(Describe(picture));
    WriteQuarters(dir / "p.bmp", picture.width, picture.height);
    PictureMaker maker;
    maker.set_background_colour(kBlack);
    ASSERT_TRUE(
        maker
            .Make({.picture = dir / "p.bmp",
                   .thumbnails = {{dir / "t.bmp", dir / "t2.bmp", 50, 50, ThumbnailFit::kCrop}}})
            .made);
    for (const auto& [name, box] : {std::pair{"t.bmp", 50}, {"t2.bmp", 100}}) {
      const auto thumb = ReadPicture(dir / name);
      ASSERT_EQ(thumb->width(), box);
      ASSERT_EQ(thumb->height(), box);
      int wrong = 0;
      for (int y = 0; y < box; ++y)
        for (int x = 0; x < box; ++x)
          wrong += thumb->GetPixelColour(x, y) != test::kMarkedQuarters[2 * y / box][2 * x / box];
      EXPECT_EQ(wrong, 0) << name;
    }
  }
}

// Where the picture overflows the box by an odd number of pixels, the far
// edge loses the extra one: column c of the thumbnail shows column c + 1 of
// a picture 3 wider, column c of one 1 wider.
TEST(PictureMaker, CropLosesAnOddPixelAtTheFarEdge) {
  TempDir dir;
  struct Case {
    PictureSize picture;
    int shift_x;
    int shift_y;
  };
  for (const Case& c : {Case{{53, 50}, 1, 0}, Case{{51, 50}, 0, 0}, Case{{50, 53}, 0, 1}}) {
    SCOPED_TRACE(Describe(c.picture));
    const auto colour = [](int x, int y) {
      return MakeColour(std::uint8_t(4 * x), std::uint8_t(4 * y), 90);
    };
    WritePicture(dir / "p.bmp", c.picture.width, c.picture.height, ImageFormat::kRgb24, colour);
    PictureMaker maker;
    ASSERT_TRUE(maker
                    .Make({.picture = dir / "p.bmp",
                           .thumbnails = {{dir / "t.bmp", "", 50, 50, ThumbnailFit::kCrop}}})
                    .made);
    const auto thumb = ReadPicture(dir / "t.bmp");
    int wrong = 0;
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 50; ++x)
        wrong += thumb->GetPixelColour(x, y) != colour(x + c.shift_x, y + c.shift_y);
    EXPECT_EQ(wrong, 0);
  }
}

// Without enlarge a picture that does not cover the box is centred at its
// own size on the background (its 2x thumbnail at twice that); with it,
// it is scaled up to cover the box.
TEST(PictureMaker, APictureSmallerThanTheBoxIsCentredUnlessEnlarged) {
  TempDir dir;
  WritePicture(dir / "p.bmp", 30, 20, ImageFormat::kRgb24, kBlack);
  struct Case {
    bool enlarge;
    const char* bounds;
    const char* bounds_2x;
  };
  for (const Case& c : {Case{false, "(15, 20) 30 x 20", "(30, 40) 60 x 40"},
                        Case{true, "(0, 0) 60 x 60", "(0, 0) 120 x 120"}}) {
    SCOPED_TRACE(c.enlarge ? "enlarged" : "centred");
    PictureMaker maker;
    maker.set_enlarge(c.enlarge);
    ASSERT_TRUE(
        maker
            .Make({.picture = dir / "p.bmp",
                   .thumbnails = {{dir / "t.bmp", dir / "t2.bmp", 60, 60, ThumbnailFit::kCrop}}})
            .made);
    EXPECT_EQ(Describe(PictureBounds(*ReadPicture(dir / "t.bmp"))), c.bounds);
    EXPECT_EQ(Describe(PictureBounds(*ReadPicture(dir / "t2.bmp"))), c.bounds_2x);
  }
}

// A 2x thumbnail shows exactly what its 1x one shows: the picture lies on
// twice the pixels, and the pixels of each 2 x 2 block average to the 1x
// pixel.
TEST(PictureMaker, ATwiceThumbnailIsTheOneTimesThumbnailAtTwiceTheSize) {
  TempDir dir;
  struct Case {
    PictureSize picture;
    PictureSize box;
    ThumbnailFit fit;
  };
  const Case cases[] = {
      {{301, 199}, {45, 31}, ThumbnailFit::kBox},
      {{199, 301}, {45, 45}, ThumbnailFit::kBox},
      {{301, 199}, {45, 31}, ThumbnailFit::kCrop},
      {{120, 333}, {41, 41}, ThumbnailFit::kCrop},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.picture) + (c.fit == ThumbnailFit::kCrop ? " crop" : " box"));
    // Dark, so that no pixel of it is the white background.
    WritePicture(dir / "p.jpg", c.picture.width, c.picture.height, ImageFormat::kRgb24,
                 [&](int x, int y) {
                   return MakeColour(std::uint8_t(x * 200 / c.picture.width),
                                     std::uint8_t(y * 200 / c.picture.height), 60);
                 });
    PictureMaker maker;
    ASSERT_TRUE(maker
                    .Make({.picture = dir / "p.jpg",
                           .thumbnails = {{dir / "t.bmp", dir / "t2.bmp", c.box.width, c.box.height,
                                           c.fit}}})
                    .made);
    const auto one = ReadPicture(dir / "t.bmp");
    const auto two = ReadPicture(dir / "t2.bmp");
    ASSERT_EQ(two->width(), 2 * one->width());
    ASSERT_EQ(two->height(), 2 * one->height());
    const Rect bounds = PictureBounds(*one);
    EXPECT_EQ(Describe(PictureBounds(*two)),
              Describe(Rect{2 * bounds.left, 2 * bounds.top, 2 * bounds.right, 2 * bounds.bottom}));
    double difference = 0;
    for (int y = 0; y < one->height(); ++y) {
      for (int x = 0; x < one->width(); ++x) {
        for (int shift = 0; shift < 24; shift += 8) {
          int sum = 0;
          for (int v = 0; v < 2; ++v)
            for (int u = 0; u < 2; ++u)
              sum += two->GetPixelColour(2 * x + u, 2 * y + v) >> shift & 0xFF;
          difference += std::abs(sum / 4.0 - (one->GetPixelColour(x, y) >> shift & 0xFF));
        }
      }
    }
    EXPECT_LT(difference / (3.0 * one->width() * one->height()), 1.0);
  }
}

// The Exif block of a camera: its make and serial number, when the picture
// was taken and digitised, where (a GPS directory), and how it is turned.
// Built with libexif; an empty date is left out.
Bytes CameraExif(const std::string& taken, const std::string& digitised) {
  ExifData* data = test::NewLiteralExifData();
  exif_data_set_byte_order(data, EXIF_BYTE_ORDER_MOTOROLA);
  const auto put = [data](ExifIfd ifd, int tag, ExifFormat format, unsigned components,
                          const Bytes& value) {
    ExifEntry* entry = exif_entry_new();
    exif_content_add_entry(data->ifd[ifd], entry);
    entry->tag = static_cast<ExifTag>(tag);
    entry->format = format;
    entry->components = components;
    entry->size = static_cast<unsigned>(value.size());
    entry->data = static_cast<unsigned char*>(std::malloc(value.size()));
    std::memcpy(entry->data, value.data(), value.size());
    exif_entry_unref(entry);
  };
  const auto text = [&](ExifIfd ifd, int tag, const std::string& value) {
    if (value.empty()) return;
    Bytes bytes(value.begin(), value.end());
    bytes.push_back(0);
    put(ifd, tag, EXIF_FORMAT_ASCII, static_cast<unsigned>(bytes.size()), bytes);
  };
  text(EXIF_IFD_0, 0x010F, "Camera Maker");
  put(EXIF_IFD_0, 0x0112, EXIF_FORMAT_SHORT, 1, {0, 6});
  text(EXIF_IFD_EXIF, 0x9003, taken);
  text(EXIF_IFD_EXIF, 0x9004, digitised);
  text(EXIF_IFD_EXIF, 0xA431, "SERIAL-0042");
  text(EXIF_IFD_GPS, 0x0001, "N");
  put(EXIF_IFD_GPS, 0x0002, EXIF_FORMAT_RATIONAL, 3,
      {0, 0, 0, 48, 0, 0, 0, 1, 0, 0, 0, 51, 0, 0, 0, 1, 0, 0, 0, 24, 0, 0, 0, 1});
  unsigned char* saved = nullptr;
  unsigned int size = 0;
  exif_data_save_data(data, &saved, &size);
  Bytes block(saved, saved + size);
  std::free(saved);
  exif_data_unref(data);
  return block;
}

// The web copy tells when the picture was taken and nothing else: not
// where, not with which camera, not how it was turned (it is upright).
// Thumbnails carry no metadata at all.
TEST(PictureMaker, TheWebCopyCarriesTheDateAndNothingElse) {
  struct Case {
    const char* name;
    std::string taken;
    std::string digitised;
    std::optional<std::string> told;  // MadePicture::taken
    bool written;                     // in the web copy
  };
  const Case cases[] = {
      {"original", "2024:05:06 07:08:09", "2024:05:07 10:00:00", "2024:05:06 07:08:09", true},
      {"digitised only", "", "2023:01:02 03:04:05", "2023:01:02 03:04:05", true},
      {"no date", "", "", std::nullopt, false},
      {"not in Exif's form", "2024-05-06 07:08", "", "2024-05-06 07:08", false},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WritePhoto(dir / "plain.jpg", 60, 40);
    test::WriteBytes(dir / "photo.jpg", test::WithExif(ReadBytes(dir / "plain.jpg"),
                                                       CameraExif(c.taken, c.digitised)));
    ASSERT_EQ(FactsOf(dir / "photo.jpg").orientation, Orientation::kTurnedRight);
    PictureMaker maker;
    const MadePicture made =
        maker.Make({.picture = dir / "photo.jpg",
                    .web_copy = WebCopyRequest{.path = dir / "web.jpg"},
                    .thumbnails = {{dir / "t.jpg", dir / "t2.jpg", 20, 20, ThumbnailFit::kBox}}});
    ASSERT_TRUE(made.made);
    EXPECT_EQ(made.taken, c.told);
    const ReadResult web_copy = FactsOf(dir / "web.jpg");
    EXPECT_EQ(Describe(web_copy.size), "40 x 60");
    EXPECT_EQ(web_copy.exif, c.written ? DateExifBlock(*c.told) : Bytes());
    EXPECT_TRUE(FactsOf(dir / "t.jpg").exif.empty());
    EXPECT_TRUE(FactsOf(dir / "t2.jpg").exif.empty());
  }
}

// A JPEG codec that counts the reads of its pictures and tells the scale
// of the last one.
class CountingJpegCodec : public JpegCodec {
 public:
  ReadResult ReadPicture(Stream& stream, Image& image, const ReadOptions& options,
                         const ProgressEvent& progress) const override {
    ++reads;
    const ReadResult facts = JpegCodec::ReadPicture(stream, image, options, progress);
    eighths = facts.eighths;
    return facts;
  }
  std::optional<ImageHeader> ReadHeader(Stream& stream) const override {
    ++reads;
    return JpegCodec::ReadHeader(stream);
  }

  mutable int reads = 0;
  mutable int eighths = 0;
};

// Every file comes from one reading of the picture, at the smallest scale
// that covers the web copy, or twice each thumbnail that the web copy does
// not cover twice.
TEST(PictureMaker, ReadsEachPictureOnceAtTheScaleItsFilesNeed) {
  static const auto codec = std::make_shared<CountingJpegCodec>();
  static const bool registered = (RegisterCodec("CNTJPG", "Counted JPEG", codec), true);
  ASSERT_TRUE(registered);
  TempDir dir;
  WritePhoto(dir / "photo.jpg", 1600, 1200);
  fs::rename(dir / "photo.jpg", dir / "photo.cntjpg");
  const std::vector<ThumbnailRequest> thumbnails = {
      {dir / "crop.jpg", dir / "crop2.jpg", 100, 100, ThumbnailFit::kCrop},
      {dir / "box.bmp", "", 80, 80, ThumbnailFit::kBox}};
  struct Case {
    const char* name;
    std::optional<WebCopyRequest> web_copy;
    bool exact;
    int eighths;
  };
  const Case cases[] = {
      // 800 x 600 at 4/8 covers the web copy, which covers every thumbnail
      // twice.
      {"web copy", WebCopyRequest{dir / "web.jpg", 800, 85}, false, 4},
      // The 2x crop thumbnail is 266 x 200: 600 x 450 at 3/8 covers it
      // twice.
      {"thumbnails only", std::nullopt, false, 3},
      // 200 x 150 at 1/8 would cover the web copy; the 2x crop thumbnail
      // comes from the picture.
      {"a small web copy", WebCopyRequest{dir / "web.jpg", 200, 85}, false, 3},
      {"exact", WebCopyRequest{dir / "web.jpg", 800, 85}, true, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    codec->reads = 0;
    PictureMaker maker;
    maker.set_exact(c.exact);
    ASSERT_TRUE(
        maker
            .Make(
                {.picture = dir / "photo.cntjpg", .web_copy = c.web_copy, .thumbnails = thumbnails})
            .made);
    EXPECT_EQ(codec->reads, 1);
    EXPECT_EQ(codec->eighths, c.eighths);
  }
}

// A picture that cannot be read is passed over with the reader's message,
// and nothing is written.
TEST(PictureMaker, SkipsAPictureItCannotReadAndWritesNothing) {
  TempDir dir;
  test::WriteFile(dir / "damaged.jpg", "\xFF\xD8\xFF\xE0 not a picture");
  WritePhoto(dir / "large.jpg", 40, 30);
  struct Case {
    const char* picture;
    std::string reason;
  };
  std::string damaged_reason;
  try {
    Image image;
    LoadImageFile(dir / "damaged.jpg", image);
  } catch (const ImageError& error) {
    damaged_reason = error.what();
  }
  ASSERT_FALSE(damaged_reason.empty());
  for (const Case& c : {Case{"damaged.jpg", damaged_reason},
                        Case{"large.jpg", "Picture too large (40 \u00D7 30)"}}) {
    SCOPED_TRACE(c.picture);
    PictureMaker maker;
    maker.set_max_pixels(40 * 30 - 1);
    std::vector<std::string> skipped;
    maker.set_on_skip([&](const std::string& picture, const std::string& reason) {
      skipped.push_back(picture + ": " + reason);
    });
    const MadePicture made =
        maker.Make({.picture = dir / c.picture,
                    .web_copy = WebCopyRequest{.path = dir / "web.jpg"},
                    .thumbnails = {{dir / "t.jpg", dir / "t2.jpg", 20, 20, ThumbnailFit::kCrop}}});
    EXPECT_FALSE(made.made);
    EXPECT_EQ(skipped, std::vector<std::string>{(dir / c.picture) + ": " + c.reason});
    for (const char* name : {"web.jpg", "t.jpg", "t2.jpg"}) EXPECT_FALSE(fs::exists(dir / name));
  }
}

// Requests that cannot be carried out fail before anything is read or
// written.
TEST(PictureMaker, RefusesABadRequestBeforeWritingAnything) {
  TempDir dir;
  WritePhoto(dir / "photo.jpg", 40, 30);
  const std::string web = dir / "web.jpg";
  struct Case {
    const char* name;
    PictureRequest request;
    std::string error;
  };
  const Case cases[] = {
      {"a web copy not in JPEG",
       {dir / "photo.jpg", WebCopyRequest{dir / "web.bmp"}, {}},
       "The web copy must be a JPEG file, " + (dir / "web.bmp")},
      {"a thumbnail over its picture",
       {dir / "photo.jpg", WebCopyRequest{web}, {{dir / "photo.jpg", "", 20, 20}}},
       "The file would replace its picture, " + (dir / "photo.jpg")},
      {"a 2x thumbnail over its picture",
       {dir / "photo.jpg", WebCopyRequest{web}, {{dir / "t.jpg", dir / "./photo.jpg", 20, 20}}},
       "The file would replace its picture, " + (dir / "./photo.jpg")},
      {"an empty box",
       {dir / "photo.jpg", WebCopyRequest{web}, {{dir / "t.jpg", "", 0, 20}}},
       "Invalid size of " + (dir / "t.jpg")},
      {"no longest side",
       {dir / "photo.jpg", WebCopyRequest{web, 0}, {}},
       "Invalid size of " + web},
      {"an unknown format",
       {dir / "photo.jpg", WebCopyRequest{web}, {{dir / "t.xyz", "", 20, 20}}},
       "Graphic files of .xyz format are not supported or not registered"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PictureMaker maker;
    EXPECT_EQ(test::ErrorOf<ImageError>([&] { maker.Make(c.request); }), c.error);
    EXPECT_FALSE(fs::exists(web));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1);
  }
}

// With the classic settings a box thumbnail is the creator's, byte for
// byte: alone on the reduced road, and beside any other files when exact.
TEST(PictureMaker, BoxThumbnailsAreTheCreatorsWhereItSaysSo) {
  TempDir dir;
  std::mt19937 random(11);
  // Noise in colour and in gray, stripes of a palette's entries.
  const auto value = [&](std::uint32_t mask) {
    return [&random, mask](int, int) { return static_cast<std::uint32_t>(random() & mask); };
  };
  WritePicture(dir / "noise.jpg", 400, 300, ImageFormat::kRgb24, value(0xFFFFFF));
  WritePicture(dir / "gray.jpg", 300, 400, ImageFormat::kGray8, value(0xFF));
  WritePicture(dir / "small.jpg", 50, 40, ImageFormat::kRgb24, value(0xFFFFFF));
  WritePicture(dir / "palette.bmp", 200, 120, ImageFormat::kPalette8,
               [](int x, int y) { return static_cast<std::uint32_t>((x / 7 + y / 5) % 256); });
  test::WriteMarkedPhoto(dir / "turned.jpg", Orientation::kTurnedLeft);
  for (const char* picture : {"noise.jpg", "gray.jpg", "small.jpg", "palette.bmp", "turned.jpg"}) {
    for (const PictureSize box : {PictureSize{60, 60}, PictureSize{80, 50}}) {
      for (const bool exact : {false, true}) {
        SCOPED_TRACE(testing::Message()
                     << picture << " in " << Describe(box) << (exact ? ", exact" : ""));
        const std::string extension = fs::path(picture).extension();
        const std::string classic = dir / ("classic" + extension);
        const std::string made = dir / ("made" + extension);
        ThumbnailCreator creator;
        creator.set_width(box.width);
        creator.set_height(box.height);
        creator.set_exact(exact);
        ASSERT_TRUE(creator.MakeThumbnail(dir / picture, classic));
        PictureMaker maker;
        maker.set_exact(exact);
        PictureRequest request{
            dir / picture, std::nullopt, {{made, "", box.width, box.height, ThumbnailFit::kBox}}};
        if (exact) {
          request.web_copy = WebCopyRequest{dir / "web.jpg", 100};
          request.thumbnails[0].path_2x = dir / ("made2" + extension);
          request.thumbnails.push_back({dir / "crop.bmp", "", 30, 30, ThumbnailFit::kCrop});
        }
        ASSERT_TRUE(maker.Make(request).made);
        EXPECT_EQ(ReadBytes(made), ReadBytes(classic));
      }
    }
  }
}

// A key changes with everything that shapes its file, and with nothing
// else: the background does not touch the web copy, its quality no
// thumbnail; the sizes of all files and the reading settings touch every
// file, since they decide the one reading and where thumbnails come from.
TEST(PictureMaker, ShapeKeysChangeWithWhatShapesEachFile) {
  const PictureRequest base{"p.jpg",
                            WebCopyRequest{"web.jpg", 1600, 85},
                            {{"t.jpg", "t2.jpg", 120, 120, ThumbnailFit::kCrop}}};
  const auto keys = [](const PictureMaker& maker, const PictureRequest& request) {
    std::vector<std::string> keys;
    for (const PlannedFile& file : maker.PlannedFiles(request)) keys.push_back(file.shape_key);
    return keys;
  };
  PictureMaker plain;
  const std::vector<std::string> before = keys(plain, base);
  std::vector<std::string> paths;
  for (const PlannedFile& file : plain.PlannedFiles(base)) paths.push_back(file.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"web.jpg", "t.jpg", "t2.jpg"}));
  EXPECT_NE(before[1], before[2]);

  struct Case {
    const char* name;
    void (*change)(PictureMaker&, PictureRequest&);
    bool web_copy;
    bool thumbnails;
  };
  const Case cases[] = {
      {"quality", [](PictureMaker&, PictureRequest& r) { r.web_copy->quality = 90; }, true, false},
      {"background", [](PictureMaker& m, PictureRequest&) { m.set_background_colour(0); }, false,
       true},
      {"names", [](PictureMaker&, PictureRequest& r) { r.thumbnails[0].path = "u.png"; }, false,
       false},
      {"longest side", [](PictureMaker&, PictureRequest& r) { r.web_copy->longest_side = 2048; },
       true, true},
      {"box", [](PictureMaker&, PictureRequest& r) { r.thumbnails[0].height = 90; }, true, true},
      {"fit", [](PictureMaker&, PictureRequest& r) { r.thumbnails[0].fit = ThumbnailFit::kBox; },
       true, true},
      {"enlarge", [](PictureMaker& m, PictureRequest&) { m.set_enlarge(true); }, true, true},
      {"exact", [](PictureMaker& m, PictureRequest&) { m.set_exact(true); }, true, true},
      {"limit", [](PictureMaker& m, PictureRequest&) { m.set_max_pixels(1000); }, true, true},
      {"another thumbnail",
       [](PictureMaker&, PictureRequest& r) {
         r.thumbnails.push_back({"s.jpg", "", 300, 40});
       },
       true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PictureMaker maker;
    PictureRequest request = base;
    c.change(maker, request);
    const std::vector<std::string> after = keys(maker, request);
    EXPECT_EQ(after[0] != before[0], c.web_copy);
    EXPECT_EQ(after[1] != before[1], c.thumbnails);
    EXPECT_EQ(after[2] != before[2], c.thumbnails);
  }
}

// One maker takes picture after picture in its working images; nothing of
// an earlier picture shows in a later file.
TEST(PictureMaker, KeepsNothingOfEarlierPictures) {
  TempDir dir;
  std::mt19937 random(3);
  WritePicture(dir / "a.jpg", 640, 480, ImageFormat::kRgb24,
               [&](int, int) { return static_cast<std::uint32_t>(random() & 0xFFFFFF); });
  WritePicture(dir / "b.bmp", 50, 30, ImageFormat::kPalette8, 0x808080);
  WritePicture(dir / "c.jpg", 90, 300, ImageFormat::kGray8, 0x404040);
  test::WriteMarkedPhoto(dir / "d.jpg", Orientation::kTurnedLeft);
  const auto request = [&](const std::string& picture, const std::string& prefix) {
    return PictureRequest{
        dir / picture,
        WebCopyRequest{dir / (prefix + "web.jpg"), 200},
        {{dir / (prefix + "t.bmp"), dir / (prefix + "t2.bmp"), 60, 40, ThumbnailFit::kCrop},
         {dir / (prefix + "b.jpg"), "", 50, 50, ThumbnailFit::kBox}}};
  };
  PictureMaker shared;
  for (const char* picture : {"a.jpg", "b.bmp", "c.jpg", "d.jpg"}) {
    SCOPED_TRACE(picture);
    ASSERT_TRUE(shared.Make(request(picture, "shared_")).made);
    PictureMaker fresh;
    ASSERT_TRUE(fresh.Make(request(picture, "fresh_")).made);
    for (const char* file : {"web.jpg", "t.bmp", "t2.bmp", "b.jpg"})
      EXPECT_EQ(ReadBytes(dir / ("shared_" + std::string(file))),
                ReadBytes(dir / ("fresh_" + std::string(file))))
          << file;
  }
}

// A link at a file's name is replaced by the file; what it pointed to
// stays as it was.
TEST(PictureMaker, ReplacesALinkAtAFilesName) {
  TempDir dir;
  WritePhoto(dir / "photo.jpg", 40, 30);
  test::WriteFile(dir / "precious.jpg", "precious");
  fs::create_symlink(dir / "precious.jpg", dir / "web.jpg");
  PictureMaker maker;
  ASSERT_TRUE(maker.Make({dir / "photo.jpg", WebCopyRequest{dir / "web.jpg"}, {}}).made);
  EXPECT_EQ(test::ReadFile(dir / "precious.jpg"), "precious");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "web.jpg")));
}

}  // namespace
}  // namespace corvelle
