// BmpCodec: reads and writes device-independent bitmap (.bmp) files.
//
// Reading goes through one reader (codecs/bmp_reader.h) for every variant
// it takes: 1, 4, 8 and 24 bits behind any accepted header, 16 and 32 bits
// and bit fields behind the Windows ones, uncompressed or run-length
// encoded; the header alone is read by the same header parser
// (codecs/bmp_header.h). Writing always produces an uncompressed file with a
// 40-byte info header, the image's own palette and its rows exactly as held.
#pragma once

#include <string>

#include "image/codec.h"

namespace corvelle {

class BmpCodec : public Codec {
 public:
  std::string Name() const override { return "TBitmapGraphic"; }
  // True when the next two bytes are "BM"; the position is put back.
  bool CanRead(Stream& stream) const override;
  // Reads the BMP that starts at the stream's position, replacing the image.
  // Fails with ImageError "Cannot read bitmap: REASON" for a file it cannot
  // read, with PictureTooLargeError, from the header, for a picture of more
  // than kDefaultMaxPixels pixels, and with whatever the stream raises.
  // Progress goes to `progress` at fixed points, every report reaching it.
  void Read(Stream& stream, Image& image, const ProgressEvent& progress) const override;
  // As Read (which is this with the default ReadOptions), refusing a
  // picture above options.max_pixels from its header. BMP pictures are
  // always read whole and upright.
  ReadResult ReadPicture(Stream& stream, Image& image, const ReadOptions& options,
                           const ProgressEvent& progress) const override;
  // The size and format that Read gives, from the header alone; nothing for
  // a file whose header Read refuses (the pixel limit aside).
  std::optional<ImageHeader> ReadHeader(Stream& stream) const override;
  // Writes the image at the stream's position (see the layout in the .cc).
  void Write(const Image& image, Stream& stream, const ProgressEvent& progress) const override;
};

// Registers "BMP" ("Bitmap file") for a BmpCodec.
void RegisterBmpCodec();

}  // namespace corvelle
