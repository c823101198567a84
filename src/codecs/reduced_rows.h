// Reduced reading by whole blocks, for the readers whose decoders cannot
// scale (PNG, TIFF, HEIF): the picture is built at 1/2, 1/4 or 1/8 of its
// size from its rows as they are decoded, each pixel the mean of the square
// block of the picture that it stands for, so the whole picture never needs
// to be held. It has the size a JPEG decoder reduces to (eighths/8 of each
// side, rounded up: see ReadResult::eighths), and the blocks at the right
// and bottom edges, which the picture cuts short, are the means of the
// pixels they hold.
//
// The averaging stretch of a thumbnail then weighs these pixels by what each
// stands for: the result stays within about a level per colour channel of
// the exact one, since it differs only where a block straddles the edge of
// a thumbnail's pixel. It is not a resampler of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "image/codec.h"
#include "image/image.h"

namespace corvelle {

// The smallest scale in eighths (1 to 7) whose picture, each side rounded
// up as a scaling decoder rounds it, still covers twice `target` on both
// sides: averaging down from there gives nearly what averaging the whole
// picture would. 8 (the whole picture) when none below does, or when
// `target` is 0 x 0.
int ReducedScale(PictureSize picture, PictureSize target);

// The scale in eighths (4, 2 or 1: half, a quarter or an eighth of each
// side) of the smallest reduction by whole blocks that still covers twice
// `target` on both sides; 8 (the whole picture) when even a half does not,
// or when `target` is 0 x 0.
int WholeBlockEighths(PictureSize picture, PictureSize target);

class RowReducer {
 public:
  // Makes `image` an Rgb24 image of the picture reduced to `eighths` (4, 2
  // or 1) of its width x height pixels, with the resolution given, to be
  // filled by AddRow. Fails as Image::NewImage does.
  RowReducer(Image& image, int width, int height, int eighths, std::uint16_t x_dpi,
             std::uint16_t y_dpi);

  // Takes the picture's next row (from the top), `width` pixels of blue,
  // green, red; the reduced row that it completes is written into the
  // image. After the picture's last row the image is complete.
  void AddRow(const std::uint8_t* bgr);

 private:
  void WriteRow();

  Image& image_;
  int width_;
  int height_;
  int block_;                        // picture pixels per reduced pixel, along each side
  int row_ = 0;                      // picture rows taken
  std::vector<std::uint32_t> sums_;  // per reduced pixel and channel, of the rows taken
};

}  // namespace corvelle
