/*
 * Checks that OrientImage turns and mirrors a stored picture of three columns and two rows into
 * each of the eight orientations, in four pixel formats. It also checks that the format is kept,
 * that the horizontal and vertical dpi trade places when the sides swap, and that row padding
 * stays zero. MakePicture writes a grid of small integers into an image and GridOf reads them
 * back, so each case compares plain grids. A second test pins how OrientationFromTag maps tag
 * values, including ones out of range.
 */
#include "image/orientation.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace corvelle {
namespace {

using Grid = std::vector<std::vector<int>>;

// A picture whose pixel values are the grid's, in `format` (colours for
// Rgb24, indices otherwise), at 100 x 200 dpi.
void MakePicture(Image& image, const Grid& grid, ImageFormat format) {
  // The grid must hold at least one row, since grid[0] sets the width, and every row is taken to
  // be as wide as the first.
  const int height = static_cast<int>(grid.size());
  const int width = static_cast<int>(grid[0].size());
  image.NewImage(width, height, format, nullptr, 100, 200);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int value = grid[y][x];
      if (format == ImageFormat::kRgb24) {
        // Multiplying by 0x010203 lets GridOf get the value back by division: value 2 becomes
        // 0x020406, and 0x020406 / 0x010203 = 2.
        image.SetPixelColour(x, y, 0x010203u * static_cast<std::uint32_t>(value));
      } else {
        image.SetPixelIndex(x, y, static_cast<std::uint8_t>(value));
      }
    }
  }
}

Grid GridOf(const Image& image) {
  Grid grid(image.height(), std::vector<int>(image.width()));
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // The format decides which accessor undoes MakePicture: colour division for Rgb24, the index
      // otherwise.
      grid[y][x] = image.format() == ImageFormat::kRgb24
                       ? static_cast<int>(image.GetPixelColour(x, y) / 0x010203u)
                       : image.GetPixelIndex(x, y);
    }
  }
  return grid;
}

// A stored picture of three columns and two rows, as each orientation
// shows it: the way browsers turn and mirror a photograph by its tag.
TEST(OrientImage, ShowsEachOrientationAsViewersDo) {
  const Grid stored = {{1, 2, 3}, {4, 5, 6}};
  struct Case {
    Orientation orientation;
    Grid shown;
  };
  const Case cases[] = {
      {Orientation::kUpright, {{1, 2, 3}, {4, 5, 6}}},
      {Orientation::kMirrored, {{3, 2, 1}, {6, 5, 4}}},
      {Orientation::kTurned180, {{6, 5, 4}, {3, 2, 1}}},
      {Orientation::kFlipped, {{4, 5, 6}, {1, 2, 3}}},
      {Orientation::kTransposed, {{1, 4}, {2, 5}, {3, 6}}},
      {Orientation::kTurnedRight, {{4, 1}, {5, 2}, {6, 3}}},
      {Orientation::kTransverse, {{6, 3}, {5, 2}, {4, 1}}},
      {Orientation::kTurnedLeft, {{3, 6}, {2, 5}, {1, 4}}},
  };
  for (const ImageFormat format :
       {ImageFormat::kRgb24, ImageFormat::kGray8, ImageFormat::kPalette4, ImageFormat::kMono1}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(FormatName(format) + ", orientation " +
                   std::to_string(static_cast<int>(c.orientation)));
      Grid picture = stored;
      Grid shown = c.shown;
      // One bit per pixel cannot hold 1 to 6, so both grids keep only parity; the stored grid
      // becomes {{1,0,1},{0,1,0}}.
      if (format == ImageFormat::kMono1) {  // one bit: the odd values are set
        for (Grid* grid : {&picture, &shown})
          for (auto& row : *grid)
            for (int& value : row) value %= 2;
      }
      Image source;
      MakePicture(source, picture, format);
      Image upright;
      // The destination starts as a different size, format and dpi, so the checks below show that
      // OrientImage replaces all three rather than keeping them.
      upright.NewImage(9, 9, ImageFormat::kRgb24, nullptr, 1, 1);  // memory to reuse
      OrientImage(source, upright, c.orientation);
      EXPECT_EQ(upright.format(), format);
      EXPECT_EQ(GridOf(upright), shown);
      const bool swaps = SwapsSides(c.orientation);
      // The source is 100 x 200 dpi, so the four side-swapping orientations must report 200 x 100.
      EXPECT_EQ(upright.XDpi(), swaps ? 200 : 100);
      EXPECT_EQ(upright.YDpi(), swaps ? 100 : 200);
      // Row padding is zero, as in any new image.
      const int used = (upright.width() * BitsPerPixel(format) + 7) / 8;
      for (int y = 0; y < upright.height(); ++y) {
        const std::uint8_t* row = upright.ScanLine(y);
        for (int i = used; i < upright.row_bytes(); ++i) ASSERT_EQ(row[i], 0) << "row " << y;
      }
    }
  }
}

// Values 0, 9 and -6 fall outside 1 to 8 and give kUpright; 6 is in range and must map to its own
// orientation.
TEST(OrientImage, TagValuesOutsideOneToEightMeanUpright) {
  EXPECT_EQ(OrientationFromTag(0), Orientation::kUpright);
  EXPECT_EQ(OrientationFromTag(9), Orientation::kUpright);
  EXPECT_EQ(OrientationFromTag(-6), Orientation::kUpright);
  EXPECT_EQ(OrientationFromTag(6), Orientation::kTurnedRight);
}

}  // namespace
}  // namespace corvelle
