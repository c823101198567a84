/*
 * Builds a shrunken Rgb24 picture from full-size rows as they arrive, and picks the scale for it.
 * ReducedScale finds the smallest scale in eighths that covers twice the target, and
 * WholeBlockEighths rounds that up to 1, 2 or 4. RowReducer sizes the image once. Each AddRow then
 * adds a row into running totals per reduced pixel, and WriteRow turns a finished band into means.
 * Rows must come top to bottom, one call per picture row.
 */
#include "codecs/reduced_rows.h"

#include <algorithm>
#include <cstring>

namespace corvelle {

int ReducedScale(PictureSize picture, PictureSize target) {
  if (target.width <= 0 || target.height <= 0) return 8;
  // Example: a 1000 x 800 picture and a 100 x 100 target give 125 x 100 at 1, too short, then 250
  // x 200 at 2, so 2 is returned.
  for (int eighths = 1; eighths < 8; ++eighths) {
    const std::int64_t width = (std::int64_t{picture.width} * eighths + 7) / 8;
    const std::int64_t height = (std::int64_t{picture.height} * eighths + 7) / 8;
    if (width >= 2 * std::int64_t{target.width} && height >= 2 * std::int64_t{target.height})
      return eighths;
  }
  return 8;
}

int WholeBlockEighths(PictureSize picture, PictureSize target) {
  // A larger scale covers whatever a smaller one does: the whole blocks'
  // scale is the first power of two at or above the smallest that covers.
  const int eighths = ReducedScale(picture, target);
  // Example: 3 becomes 4 (blocks of 2 pixels), and 5 finds no block size, so 8.
  for (const int blocks : {1, 2, 4})
    if (eighths <= blocks) return blocks;
  return 8;
}

RowReducer::RowReducer(Image& image, int width, int height, int eighths, std::uint16_t x_dpi,
                       std::uint16_t y_dpi)
    : image_(image), width_(width), height_(height), block_(8 / eighths) {
  const int reduced_width = (width + block_ - 1) / block_;
  const int reduced_height = (height + block_ - 1) / block_;
  image.NewImage(reduced_width, reduced_height, ImageFormat::kRgb24, nullptr, x_dpi, y_dpi,
                 Image::Contents::kUnspecified);
  // Totals are at most 64 samples of 255 per channel, far within 32 bits.
  sums_.assign(std::size_t{3} * static_cast<std::size_t>(reduced_width), 0);
}

void RowReducer::AddRow(const std::uint8_t* bgr) {
  std::uint32_t* sum = sums_.data();
  const int full_blocks = width_ / block_;
  const std::uint8_t* in = bgr;
  for (int j = 0; j < full_blocks; ++j, sum += 3) {
    std::uint32_t blue = 0, green = 0, red = 0;
    for (int i = 0; i < block_; ++i, in += 3) {
      blue += in[0];
      green += in[1];
      red += in[2];
    }
    sum[0] += blue;
    sum[1] += green;
    sum[2] += red;
  }
  // When the width is not a multiple of the block, the leftover pixels all go into the last
  // reduced pixel, where `sum` now points.
  for (int x = full_blocks * block_; x < width_; ++x, in += 3) {
    sum[0] += in[0];
    sum[1] += in[1];
    sum[2] += in[2];
  }
  ++row_;
  // The last row also writes, so that a short bottom band is not lost.
  if (row_ % block_ == 0 || row_ == height_) WriteRow();
}

void RowReducer::WriteRow() {
  // Example: height 10, block 4: row 10 gives rows = 2 and reduced_y = 2.
  const int rows = (row_ - 1) % block_ + 1;  // in this band of the picture
  const int reduced_y = (row_ - 1) / block_;
  std::uint8_t* out = image_.ScanLine(reduced_y);
  const int reduced_width = image_.width();
  for (int j = 0; j < reduced_width; ++j) {
    // Example: width 10, block 4: j = 2 covers 2 columns.
    const int columns = std::min(block_, width_ - j * block_);
    const std::uint32_t count = static_cast<std::uint32_t>(rows * columns);
    for (int c = 0; c < 3; ++c) {
      std::uint32_t& sum = sums_[std::size_t{3} * static_cast<std::size_t>(j) + c];
      // The mean, rounded to the nearest, halves up.
      out[3 * j + c] = static_cast<std::uint8_t>((2 * sum + count) / (2 * count));
      // Cleared so that the next band starts from zero.
      sum = 0;
    }
  }
  const std::size_t used = std::size_t{3} * static_cast<std::size_t>(reduced_width);
  std::memset(out + used, 0, static_cast<std::size_t>(image_.row_bytes()) - used);
}

}  // namespace corvelle
