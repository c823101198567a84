#include "image/orientation.h"

#include <cstddef>
#include <cstring>

namespace corvelle {
namespace {

// Where a row of the upright picture comes from: upright pixel (x, y) is
// stored pixel (column + x * column_step, row + x * row_step), with column
// and row those of its first pixel.
struct SourceWalk {
  int column = 0;
  int row = 0;
  int column_step = 0;
  int row_step = 0;
};

// The walk for upright row y of a stored picture of width x height pixels.
SourceWalk WalkFor(Orientation orientation, int y, int width, int height) {
  switch (orientation) {
    case Orientation::kUpright:
      break;
    case Orientation::kMirrored:
      return {width - 1, y, -1, 0};
    case Orientation::kTurned180:
      return {width - 1, height - 1 - y, -1, 0};
    case Orientation::kFlipped:
      return {0, height - 1 - y, 1, 0};
    case Orientation::kTransposed:
      return {y, 0, 0, 1};
    case Orientation::kTurnedRight:
      return {y, height - 1, 0, -1};
    case Orientation::kTransverse:
      return {width - 1 - y, height - 1, 0, -1};
    case Orientation::kTurnedLeft:
      return {width - 1 - y, 0, 0, 1};
  }
  return {0, y, 1, 0};
}

}  // namespace

Orientation OrientationFromTag(int value) {
  return value >= 1 && value <= 8 ? static_cast<Orientation>(value) : Orientation::kUpright;
}

bool SwapsSides(Orientation orientation) {
  return static_cast<int>(orientation) >= static_cast<int>(Orientation::kTransposed);
}

void OrientImage(const Image& source, Image& dest, Orientation orientation) {
  const int width = source.width();
  const int height = source.height();
  const bool swaps = SwapsSides(orientation);
  const int xdpi = swaps ? source.YDpi() : source.XDpi();
  const int ydpi = swaps ? source.XDpi() : source.YDpi();
  // Every byte of every row is written below, the padding included.
  dest.NewImage(swaps ? height : width, swaps ? width : height, source.format(),
                &source.palette(), 1, 1, Image::Contents::kUnspecified);
  dest.SetXDpi(static_cast<std::uint16_t>(xdpi));
  dest.SetYDpi(static_cast<std::uint16_t>(ydpi));

  const int dest_width = dest.width();
  const int bits = BitsPerPixel(source.format());
  const std::ptrdiff_t row_bytes = source.row_bytes();
  for (int y = 0; y < dest.height(); ++y) {
    const SourceWalk walk = WalkFor(orientation, y, width, height);
    std::uint8_t* out = dest.ScanLine(y);
    if (bits == 8 || bits == 24) {
      const std::ptrdiff_t pixel = bits / 8;
      const std::ptrdiff_t used = dest_width * pixel;
      std::memset(out + used, 0, static_cast<std::size_t>(dest.row_bytes() - used));
      // Rows are stored bottom up: a step to the next row down is a step
      // back in memory.
      const std::uint8_t* in = source.ScanLine(walk.row) + walk.column * pixel;
      const std::ptrdiff_t step = walk.column_step * pixel - walk.row_step * row_bytes;
      for (int x = 0; x < dest_width; ++x, in += step, out += pixel)
        std::memcpy(out, in, static_cast<std::size_t>(pixel));
    } else {
      std::memset(out, 0, static_cast<std::size_t>(dest.row_bytes()));
      for (int x = 0; x < dest_width; ++x) {
        dest.SetPixelIndex(
            x, y,
            source.GetPixelIndex(walk.column + x * walk.column_step, walk.row + x * walk.row_step));
      }
    }
  }
}

}  // namespace corvelle
