// PngCodec: reads and writes PNG files through libpng.
//
// Reading takes every colour type and depth, interlaced or not, with one
// header reading (libpng's own, up to the first image data) behind both the
// picture and the header alone. 16-bit samples are scaled to 8 bits. A
// picture without transparency keeps its kind where the image model holds
// it without loss: 1-bit grey or palette as Mono1, 2- and 4-bit grey as
// Gray4, 8- and 16-bit grey as Gray8, 2- and 4-bit palette as Palette4,
// 8-bit palette as Palette8, colour as Rgb24. A picture with an alpha
// channel or a transparency chunk (tRNS) that makes anything transparent is
// composed onto ReadOptions::background into Rgb24. Writing keeps the
// image's kind: palette formats as palette PNG, gray formats whose palette
// is the plain gray ramp as gray PNG, Rgb24 as 8-bit RGB, with the
// resolution in a pHYs chunk.
#pragma once

#include <string>

#include "image/codec.h"
#include "image/errors.h"

namespace corvelle {

// A PNG file that cannot be read ("Cannot read PNG file: REASON", REASON
// libpng's own text, such as "IHDR: CRC error", or "the data ends early")
// or an image that cannot be written ("Cannot write PNG file: REASON").
// What the stream throws reaches the caller unchanged.
class PngError : public ImageError {
 public:
  using ImageError::ImageError;
};

class PngCodec : public Codec {
 public:
  std::string Name() const override { return "TPngGraphic"; }
  // True when the eight bytes of the PNG signature stand at the position,
  // which is put back.
  bool CanRead(Stream& stream) const override;
  // ReadPicture with the default ReadOptions.
  void Read(Stream& stream, Image& image, const ProgressEvent& progress) const override;
  // Reads the PNG at the stream's position as the file comment says,
  // refusing a picture above options.max_pixels from its IHDR chunk before
  // anything is reserved for it. The data must run to the IEND chunk. The
  // facts tell whether any pixel was transparent. Progress: 0, then by rows
  // (non-interlaced pictures), then 100 (not after a failure).
  ReadResult ReadPicture(Stream& stream, Image& image, const ReadOptions& options,
                         const ProgressEvent& progress) const override;
  // The size and format that Read gives, from the chunks before the image
  // data; `complete` when the stream ends with an IEND chunk, `transparent`
  // with an alpha channel or a transparency chunk that makes any colour less
  // than opaque. Nothing for data that libpng refuses before the image data.
  std::optional<ImageHeader> ReadHeader(Stream& stream) const override;
  // Writes the image as a PNG at the stream's position (see the file
  // comment). An empty image fails with PngError.
  void Write(const Image& image, Stream& stream, const ProgressEvent& progress) const override;
};

// Registers "PNG" ("PNG file") for a PngCodec.
void RegisterPngCodec();

}  // namespace corvelle
