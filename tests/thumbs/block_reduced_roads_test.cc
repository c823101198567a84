// PNG and TIFF photographs that the averaging shrinks are read reduced by
// whole blocks unless the creator is exact: the thumbnails stay within a
// fraction of a level of the exact ones. Thumbnails are written as BMP
// files, so that no JPEG loss hides what each road made.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/registry.h"
#include "image/stream.h"
#include "support/pictures.h"
#include "support/temp_dir.h"
#include "support/tiff.h"
#include "thumbs/thumbnail_creator.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;

// `photo` written as a PNG and as an LZW TIFF into `dir`; the two paths.
std::vector<std::string> AsPngAndTiff(const test::TempDir& dir, const std::string& photo) {
  const auto picture = test::ReadPicture(photo);
  const std::string stem = fs::path(photo).stem().string();
  const std::string png = dir / (stem + ".png");
  SaveImageFile(*picture, png);
  test::TiffSpec spec{.width = picture->width(), .height = picture->height(),
                      .compression = COMPRESSION_LZW, .rows_per_strip = 16};
  for (int y = 0; y < picture->height(); ++y) {
    for (int x = 0; x < picture->width(); ++x) {
      const ColourRGB colour = picture->GetPixelColour(x, y);
      spec.samples.insert(spec.samples.end(), {std::uint8_t(colour >> 16),
                                               std::uint8_t(colour >> 8), std::uint8_t(colour)});
    }
  }
  const test::TiffBytes tiff = test::WriteTiff(spec);
  const std::string tif = dir / (stem + ".tif");
  FileStream out(tif, FileStream::Mode::kCreate);
  out.WriteBuffer(tiff.data(), tiff.size());
  return {png, tif};
}

std::unique_ptr<Image> Thumbnail(const test::TempDir& dir, const std::string& picture, int box,
                                 bool exact) {
  ThumbnailCreator creator;
  creator.set_width(box);
  creator.set_height(box);
  creator.set_exact(exact);
  const std::string thumbnail = dir / "thumbnail.bmp";
  EXPECT_TRUE(creator.MakeThumbnail(picture, thumbnail));
  return test::ReadPicture(thumbnail);
}

TEST(BlockReducedRoads, StayWithinALevelOfTheExactThumbnails) {
  test::TempDir dir;
  std::vector<std::string> photos;
  for (const auto& entry :
       fs::recursive_directory_iterator(fs::path(CORVELLE_SOURCE_DIR) / "examples/photos")) {
    if (entry.path().extension() == ".jpg") photos.push_back(entry.path().string());
  }
  std::sort(photos.begin(), photos.end());
  ASSERT_FALSE(photos.empty());
  for (const std::string& photo : photos) {
    for (const std::string& picture : AsPngAndTiff(dir, photo)) {
      // 480 x 320 photographs: read at a quarter for a box of 60, at a half
      // for 120.
      for (const int box : {60, 120}) {
        SCOPED_TRACE(picture + " in a box of " + std::to_string(box));
        const auto exact = Thumbnail(dir, picture, box, true);
        const auto reduced = Thumbnail(dir, picture, box, false);
        std::uint64_t sums[3] = {0, 0, 0};
        int largest = 0;
        for (int y = 0; y < box; ++y) {
          for (int x = 0; x < box; ++x) {
            const ColourRGB a = reduced->GetPixelColour(x, y);
            const ColourRGB b = exact->GetPixelColour(x, y);
            for (int c = 0; c < 3; ++c) {
              const int difference = std::abs(int(a >> (8 * c) & 0xFF) - int(b >> (8 * c) & 0xFF));
              sums[c] += static_cast<std::uint64_t>(difference);
              largest = std::max(largest, difference);
            }
          }
        }
        const double mean =
            static_cast<double>(*std::max_element(sums, sums + 3)) / (double(box) * box);
        EXPECT_LE(mean, 0.5);
        EXPECT_LE(largest, 8);
      }
    }
  }
}

}  // namespace
}  // namespace corvelle
