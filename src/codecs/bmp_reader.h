// The codec's own BMP reader, private to the BMP codec (BmpCodec is
// its only caller). It reads the 1-, 4-, 8- and 24-bit files with the 12-byte
// OS/2 1.x header or an info header of 16 to 64 bytes, uncompressed, RLE8 or
// RLE4, and refuses everything else with BmpReadError so that the caller can
// try another loader.
#pragma once

#include <cstdint>
#include <optional>

#include "image/codec.h"

#include "image/image.h"
#include "image/progress.h"
#include "image/stream.h"

namespace corvelle {

// Raised by the reader only; never leaves the BMP codec.
class BmpReadError : public ImageError {
 public:
  using ImageError::ImageError;
};

// Reads the BMP whose first byte is at offset 0 of `source` into `image`
// (through NewImage), reporting progress to `progress`.
// Never reads or writes outside the file data or the pixel memory, whatever
// the header claims. Throws BmpReadError "bmp_read_header failed." or
// "bmp_read_data failed.", PictureTooLargeError (before NewImage) for a
// header that declares more than `max_pixels` pixels, or whatever NewImage
// or the stream raises.
void ReadBmpImage(Stream& source, Image& image, const ProgressEvent& progress,
                  std::int64_t max_pixels);

// The size and pixel format that ReadBmpImage gives for the BMP at offset 0
// of `source`, from its header alone; nothing when ReadBmpImage would
// refuse the header or the compression. `complete` tells whether the data
// reaches to the end of the last row (always, for run-length data that
// starts within the file).
std::optional<ImageHeader> ReadBmpImageHeader(Stream& source);

struct BmpResolution {
  std::int32_t x_pixels_per_metre = 0;
  std::int32_t y_pixels_per_metre = 0;
};

// The resolution fields of the info header of the BMP at offset 0 of
// `source` (behind an OS/2 "BA" array header when there is one), read
// without judging the rest of the header; a field that the header does not
// hold or that lies past the end of the data reads as 0. Leaves the stream
// at offset 0.
BmpResolution ReadRawResolution(Stream& source);

// Reports `percent` to `progress` with `image` as sender, every time it is
// called.
void ReportBmpProgress(const Image& image, int percent, const ProgressEvent& progress);

}  // namespace corvelle
