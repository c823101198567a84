// Thumbnails and web copies of the formats that are only read: a HEIC
// turned by its own transformations and a TIFF turned by its Orientation
// tag both come out upright, turned exactly once, and a HEIC's stored
// thumbnail serves a thumbnail it covers twice over. Thumbnails are written
// as BMP files, so that no JPEG loss hides what was made.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "support/exif.h"
#include "support/files.h"
#include "support/heif.h"
#include "support/pictures.h"
#include "support/temp_dir.h"
#include "support/tiff.h"
#include "thumbs/picture_maker.h"

namespace corvelle {
namespace {

using test::TempDir;

constexpr ColourRGB kRed = 0xFF0000;
constexpr ColourRGB kGreen = 0x00FF00;
constexpr ColourRGB kBlue = 0x0000FF;
constexpr ColourRGB kWhite = 0xFFFFFF;

bool Near(ColourRGB a, ColourRGB b, int bound) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > bound) return false;
  return true;
}

// Checks the four quadrants of the w x h picture centred in `image`: the
// colours of its top left, top right, bottom left and bottom right.
void ExpectQuadrants(const Image& image, int w, int h, const ColourRGB (&colours)[4], int bound) {
  const int left = (image.width() - w) / 2;
  const int top = (image.height() - h) / 2;
  const std::pair<int, int> centres[] = {{w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4},
                                         {3 * w / 4, 3 * h / 4}};
  for (int i = 0; i < 4; ++i) {
    const ColourRGB colour = image.GetPixelColour(left + centres[i].first, top + centres[i].second);
    EXPECT_TRUE(Near(colour, colours[i], bound))
        << std::hex << "quadrant " << i << ": " << colour << " instead of " << colours[i];
  }
}

// Stored red, green / blue, white; shown after a quarter turn clockwise:
// blue, red / white, green.
constexpr ColourRGB kStored[4] = {kRed, kGreen, kBlue, kWhite};
constexpr ColourRGB kTurnedRight[4] = {kBlue, kRed, kWhite, kGreen};

TEST(ReadOnlyFormats, HeicPhotosAreTurnedOnceAndThumbnailedFromTheirThumbnail) {
  struct Case {
    const char* name;
    int orientation;
    bool exact;  // the whole picture is read, not the stored thumbnail
  };
  for (const Case& c : {Case{"upright", 1, false}, Case{"turned, reduced", 6, false},
                        Case{"turned, exact", 6, true}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    test::HeifPicture picture;
    picture.width = 512;
    picture.height = 384;
    picture.colour = [](int x, int y) { return test::Quadrants(x, y, 512, 384); };
    picture.orientation = c.orientation;
    // 256 x 192: twice half the web copy, which serves the thumbnail.
    picture.thumbnail_box = 256;
    // The same turn in Exif, as phones record it, and a date.
    picture.exif = test::OrientationExif(c.orientation);
    test::WriteBytes(dir / "photo.heic", test::EncodeHeif(picture));

    PictureMaker maker;
    maker.set_exact(c.exact);
    const MadePicture made = maker.Make(
        {.picture = dir / "photo.heic",
         .web_copy = WebCopyRequest{.path = dir / "web.jpg", .longest_side = 256},
         .thumbnails = {{.path = dir / "thumb.bmp"}}});
    ASSERT_TRUE(made.made);
    const bool turned = c.orientation == 6;
    EXPECT_EQ(made.upright_size.width, turned ? 384 : 512);
    EXPECT_EQ(made.upright_size.height, turned ? 512 : 384);
    const auto thumbnail = test::ReadPicture(dir / "thumb.bmp");
    ASSERT_EQ(thumbnail->width(), 120);
    ASSERT_EQ(thumbnail->height(), 120);
    ExpectQuadrants(*thumbnail, turned ? 90 : 120, turned ? 120 : 90,
                    turned ? kTurnedRight : kStored, 40);
    const auto web_copy = test::ReadPicture(dir / "web.jpg");
    EXPECT_EQ(web_copy->width(), turned ? 192 : 256);
    ExpectQuadrants(*web_copy, web_copy->width(), web_copy->height(),
                    turned ? kTurnedRight : kStored, 40);
  }
}

TEST(ReadOnlyFormats, TiffPicturesAreTurnedAsTheirTagSays) {
  for (const std::uint16_t orientation : {1, 6}) {
    SCOPED_TRACE(orientation);
    TempDir dir;
    test::TiffSpec spec{.width = 160, .height = 120, .orientation = orientation};
    for (int y = 0; y < spec.height; ++y) {
      for (int x = 0; x < spec.width; ++x) {
        const ColourRGB colour = test::Quadrants(x, y, spec.width, spec.height);
        spec.samples.insert(spec.samples.end(),
                            {std::uint8_t(colour >> 16), std::uint8_t(colour >> 8),
                             std::uint8_t(colour)});
      }
    }
    test::WriteBytes(dir / "scan.tif", test::WriteTiff(spec));

    PictureMaker maker;
    const MadePicture made =
        maker.Make({.picture = dir / "scan.tif", .thumbnails = {{.path = dir / "thumb.bmp"}}});
    ASSERT_TRUE(made.made);
    const bool turned = orientation == 6;
    EXPECT_EQ(made.upright_size.width, turned ? 120 : 160);
    const auto thumbnail = test::ReadPicture(dir / "thumb.bmp");
    ExpectQuadrants(*thumbnail, turned ? 90 : 120, turned ? 120 : 90,
                    turned ? kTurnedRight : kStored, 0);
  }
}

}  // namespace
}  // namespace corvelle
