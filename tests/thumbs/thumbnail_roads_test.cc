// The roads a thumbnail takes: a 24-bit JPEG that the averaging shrinks is
// read at a reduced scale unless the creator is exact, every other picture
// is read whole; pictures are turned upright as their Exif orientation says.
// Thumbnails are written as BMP files here, so that no JPEG loss hides what
// each road made.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/orientation.h"
#include "image/registry.h"
#include "support/exif.h"
#include "support/files.h"
#include "support/pictures.h"
#include "support/temp_dir.h"
#include "thumbs/thumbnail_creator.h"
#include "thumbs/turned_photos.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;

using test::ReadBytes;
using test::ReadPicture;
using test::TempDir;
using test::WritePicture;

struct Road {
  bool exact = false;
  int box = 60;
  ColourRGB background = 0xFFFFFF;
};

// The thumbnail `picture` gets on `road`, as a BMP file in `dir`.
std::unique_ptr<Image> Thumbnail(const TempDir& dir, const std::string& picture, const Road& road) {
  ThumbnailCreator creator;
  creator.set_width(road.box);
  creator.set_height(road.box);
  creator.set_exact(road.exact);
  creator.set_background_colour(road.background);
  const std::string thumbnail = dir / "thumbnail.bmp";
  EXPECT_TRUE(creator.MakeThumbnail(picture, thumbnail));
  return ReadPicture(thumbnail);
}

std::string ThumbnailBytes(const TempDir& dir, const std::string& picture, const Road& road) {
  Thumbnail(dir, picture, road);
  const std::vector<std::uint8_t> bytes = ReadBytes(dir / "thumbnail.bmp");
  return std::string(bytes.begin(), bytes.end());
}

// The photographs of the comparison: the bundled samples, and a handful of
// the wallpapers that desktop packages install, spread over their list.
std::vector<std::string> Photographs() {
  std::vector<std::string> photos;
  const fs::path samples = fs::path(CORVELLE_SOURCE_DIR) / "examples/photos";
  for (const auto& entry : fs::recursive_directory_iterator(samples)) {
    if (entry.path().extension() == ".jpg") photos.push_back(entry.path().string());
  }
  std::sort(photos.begin(), photos.end());
  std::vector<std::string> wallpapers;
  for (const char* folder : {"/usr/share/wallpapers", "/usr/share/backgrounds/mate"}) {
    std::error_code error;
    for (auto entry = fs::recursive_directory_iterator(folder, error);
         !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
      if (entry->is_regular_file() && entry->path().extension() == ".jpg")
        wallpapers.push_back(entry->path().string());
    }
  }
  if (wallpapers.empty()) {
    std::cout << "No wallpapers installed: the sample photographs only\n";
  } else {
    std::sort(wallpapers.begin(), wallpapers.end());
    constexpr std::size_t kWallpapers = 5;
    for (std::size_t i = 0; i < std::min(kWallpapers, wallpapers.size()); ++i)
      photos.push_back(
          wallpapers[i * wallpapers.size() / std::min(kWallpapers, wallpapers.size())]);
  }
  return photos;
}

// The largest of the three mean differences per colour channel between the
// exact and the reduced thumbnail, over the picture's part of the box (the
// pixels that change with the background).
double MeanChannelDifference(const TempDir& dir, const std::string& photo, int box) {
  const auto exact = Thumbnail(dir, photo, {.exact = true, .box = box});
  const auto reduced = Thumbnail(dir, photo, {.box = box});
  const auto on_black = Thumbnail(dir, photo, {.box = box, .background = 0x000000});
  std::uint64_t sums[3] = {0, 0, 0};
  std::uint64_t pixels = 0;
  for (int y = 0; y < box; ++y) {
    for (int x = 0; x < box; ++x) {
      const ColourRGB colour = reduced->GetPixelColour(x, y);
      if (colour != on_black->GetPixelColour(x, y)) continue;  // the background
      const ColourRGB exact_colour = exact->GetPixelColour(x, y);
      for (int c = 0; c < 3; ++c) {
        const int a = static_cast<int>(colour >> (8 * c) & 0xFF);
        const int b = static_cast<int>(exact_colour >> (8 * c) & 0xFF);
        sums[c] += static_cast<std::uint64_t>(std::abs(a - b));
      }
      ++pixels;
    }
  }
  EXPECT_GT(pixels, 0u);
  return static_cast<double>(*std::max_element(sums, sums + 3)) / static_cast<double>(pixels);
}

// libjpeg's reduced picture is made of block means, and it covers twice the
// fitted size: averaging it down stays within a level or two of averaging
// the whole picture.
TEST(ThumbnailRoads, AReducedReadStaysCloseToTheExactOneOnPhotographs) {
  TempDir dir;
  std::vector<double> differences;
  for (const std::string& photo : Photographs()) {
    for (const int box : {120, 200}) {
      const double difference = MeanChannelDifference(dir, photo, box);
      EXPECT_LE(difference, 2.0) << photo << " in a box of " << box;
      differences.push_back(difference);
    }
  }
  std::sort(differences.begin(), differences.end());
  EXPECT_LE(differences[differences.size() / 2], 0.5);
}

// Only a 24-bit picture of more than 1024 pixels that the averaging
// shrinks, unfiltered, is read reduced; every other one gives the exact
// thumbnail, byte for byte.
TEST(ThumbnailRoads, EveryOtherPictureTakesTheExactRoad) {
  TempDir dir;
  std::mt19937 random(5);
  auto noise = [&](int, int) { return static_cast<std::uint32_t>(random() & 0xFFFFFF); };
  WritePicture(dir / "photo.jpg", 400, 300, ImageFormat::kRgb24, noise);
  WritePicture(dir / "gray.jpg", 400, 300, ImageFormat::kGray8,
               [&](int, int) { return static_cast<std::uint32_t>(random() & 0xFF); });
  WritePicture(dir / "tiny.jpg", 32, 32, ImageFormat::kRgb24, noise);   // 1024 pixels
  WritePicture(dir / "small.jpg", 50, 40, ImageFormat::kRgb24, noise);  // inside the box
  WritePicture(dir / "photo.bmp", 400, 300, ImageFormat::kRgb24, noise);

  EXPECT_NE(ThumbnailBytes(dir, dir / "photo.jpg", {}),
            ThumbnailBytes(dir, dir / "photo.jpg", {.exact = true}));
  for (const char* name : {"gray.jpg", "tiny.jpg", "small.jpg", "photo.bmp"}) {
    SCOPED_TRACE(name);
    const Road road{.box = std::string(name) == "tiny.jpg" ? 16 : 60};
    Road exact = road;
    exact.exact = true;
    EXPECT_EQ(ThumbnailBytes(dir, dir / name, road), ThumbnailBytes(dir, dir / name, exact));
  }

  // The filtered kernels always read the whole picture.
  auto filtered = [&](bool exact) {
    ThumbnailCreator creator;
    creator.set_exact(exact);
    creator.resizer().set_filtered(true);
    creator.MakeThumbnail(dir / "photo.jpg", dir / "filtered.bmp");
    return ReadBytes(dir / "filtered.bmp");
  };
  EXPECT_EQ(filtered(false), filtered(true));
}

// Whatever way a photograph is stored, its thumbnail shows it as a browser
// does: a landscape picture, fitted to the box by its upright size.
TEST(ThumbnailRoads, TurnsEveryOrientationUpright) {
  TempDir dir;
  test::ForEachTurnedPhoto(dir, [&](const std::string& photo, bool exact) {
    const auto thumb = Thumbnail(dir, photo, {.exact = exact});
    // 160 x 80 fits the 60 x 60 box as 60 x 30, from row 15 on.
    EXPECT_EQ(thumb->GetPixelColour(30, 13), 0xFFFFFFu);
    EXPECT_EQ(thumb->GetPixelColour(30, 46), 0xFFFFFFu);
    for (int quarter = 0; quarter < 4; ++quarter) {
      const int x = quarter % 2 == 0 ? 12 : 48;
      const int y = quarter < 2 ? 20 : 40;
      const ColourRGB colour = thumb->GetPixelColour(x, y);
      EXPECT_TRUE(test::ColourNear(colour, test::kMarkedQuarters[quarter / 2][quarter % 2]))
          << "quarter " << quarter << ": " << std::hex << colour;
    }
  });
}

// The tag turns the picture and changes nothing else: a picture without it,
// or with orientation 1, gives the same bytes.
TEST(ThumbnailRoads, APictureWithoutTheTagIsUnchanged) {
  TempDir dir;
  std::mt19937 random(9);
  WritePicture(dir / "plain.jpg", 300, 200, ImageFormat::kRgb24,
               [&](int, int) { return static_cast<std::uint32_t>(random() & 0xFFFFFF); });
  fs::copy_file(dir / "plain.jpg", dir / "tagged.jpg");
  test::TagOrientation(dir / "tagged.jpg", 1);
  for (const bool exact : {false, true}) {
    EXPECT_EQ(ThumbnailBytes(dir, dir / "plain.jpg", {.exact = exact}),
              ThumbnailBytes(dir, dir / "tagged.jpg", {.exact = exact}));
  }
}

// One creator takes picture after picture in its working images; nothing of
// an earlier picture shows in a later thumbnail.
TEST(ThumbnailRoads, ACreatorKeepsNothingOfEarlierPictures) {
  TempDir dir;
  std::mt19937 random(3);
  auto noise = [&](int, int) { return static_cast<std::uint32_t>(random() & 0xFFFFFF); };
  WritePicture(dir / "a.jpg", 640, 480, ImageFormat::kRgb24, noise);
  WritePicture(dir / "b.bmp", 50, 30, ImageFormat::kPalette8, 0x808080);
  WritePicture(dir / "c.jpg", 90, 300, ImageFormat::kGray8, 0x404040);
  WritePicture(dir / "d.bmp", 7, 5, ImageFormat::kMono1, 0xFFFFFF);
  test::WriteMarkedPhoto(dir / "e.jpg", Orientation::kTurnedLeft);
  WritePicture(dir / "f.jpg", 200, 100, ImageFormat::kRgb24, 0x336699);
  const std::vector<std::string> names = {"a.jpg", "b.bmp", "c.jpg", "d.bmp", "e.jpg", "f.jpg"};

  ThumbnailCreator shared;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string extension = fs::path(name).extension().string();
    ASSERT_TRUE(shared.MakeThumbnail(dir / name, dir / ("shared" + extension)));
    ThumbnailCreator fresh;
    ASSERT_TRUE(fresh.MakeThumbnail(dir / name, dir / ("fresh" + extension)));
    EXPECT_EQ(ReadBytes(dir / ("shared" + extension)), ReadBytes(dir / ("fresh" + extension)));
  }
}

TEST(ThumbnailRoads, SkipsAPictureAboveTheLimit) {
  TempDir dir;
  WritePicture(dir / "p.jpg", 40, 30, ImageFormat::kRgb24);
  WritePicture(dir / "p.bmp", 40, 30, ImageFormat::kRgb24);
  for (const char* name : {"p.jpg", "p.bmp"}) {
    SCOPED_TRACE(name);
    ThumbnailCreator creator;
    creator.set_max_pixels(40 * 30 - 1);
    std::string reason;
    creator.set_on_skip([&](const std::string&, const std::string& why) { reason = why; });
    EXPECT_FALSE(creator.MakeThumbnail(dir / name, dir / "t.bmp"));
    EXPECT_EQ(reason, "Picture too large (40 \u00D7 30)");
    creator.set_max_pixels(40 * 30);
    EXPECT_TRUE(creator.MakeThumbnail(dir / name, dir / "t.bmp"));
  }
}

}  // namespace
}  // namespace corvelle
