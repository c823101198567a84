// TiffCodec: reads the first page of TIFF files through libtiff: strips or
// tiles, 8 or 16 bits per sample, RGB, gray, palette, CMYK and the other
// kinds that libtiff's RGBA reading converts, into an Rgb24 image in the
// order the rows are stored. The Orientation tag is handed on for the
// caller to turn the picture upright. It does not write.
#pragma once

#include <string>

#include "image/codec.h"
#include "image/errors.h"

namespace corvelle {

// Data that libtiff cannot read, with libtiff's own messages: "Cannot read
// TIFF file: Not a TIFF or MDI file, bad magic number 0 (0x0)", ... What the
// stream throws reaches the caller unchanged.
class TiffError : public ImageError {
 public:
  using ImageError::ImageError;
};

class TiffCodec : public Codec {
 public:
  std::string Name() const override { return "TTiffGraphic"; }
  // True when the data at the stream's position starts with a TIFF or
  // BigTIFF signature ("II" or "MM" and 42 or 43); the position is put back.
  bool CanRead(Stream& stream) const override;
  // ReadPicture with the default ReadOptions.
  void Read(Stream& stream, Image& image, const ProgressEvent& progress) const override;
  // Reads the first page of the TIFF at the stream's position into an
  // Rgb24 image with the file's resolution, its rows as stored (top row
  // first); ReadResult::orientation is the Orientation tag's (kUpright
  // without one). Transparent pixels are composed onto options.background
  // and make the result transparent. A picture above options.max_pixels
  // fails with PictureTooLargeError from the header, before its pixels are
  // read. Always read whole. Progress: 0, then per band of rows when the
  // percent changes, then 100 (not after a failure). A read that fails
  // after the image was made leaves the rows read so far and blank ones.
  ReadResult ReadPicture(Stream& stream, Image& image, const ReadOptions& options,
                         const ProgressEvent& progress) const override;
  // The stored size of the first page and Rgb24, from its directory; nothing
  // for data that libtiff refuses or whose kind its RGBA reading does not
  // take. `complete` when every strip or tile lies within the stream,
  // `transparent` when its extra samples hold alpha, associated or not (as
  // libtiff's RGBA reading takes them).
  std::optional<ImageHeader> ReadHeader(Stream& stream) const override;
  // Fails with ImageError "Writing TIFF files is not supported".
  void Write(const Image& image, Stream& stream, const ProgressEvent& progress) const override;
  bool CanWrite() const override { return false; }
};

// Registers "TIF" and "TIFF" ("TIFF file") for one TiffCodec.
void RegisterTiffCodec();

}  // namespace corvelle
