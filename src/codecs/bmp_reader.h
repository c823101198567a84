// Reading a BMP picture into an image: the headers through
// codecs/bmp_header.h, then the pixels of every depth and compression that
// it accepts (1, 4, 8, 16, 24 and 32 bits; uncompressed, RLE8, RLE4, bit
// fields), rows stored bottom up or top down. Private to the BMP codec and
// its tests; callers read BMP files through BmpCodec.
#pragma once

#include <cstdint>

#include "image/image.h"
#include "image/progress.h"

namespace corvelle {

class Stream;

// Reads the BMP whose first byte is at offset 0 of `source` into `image`
// (through NewImage), with the resolution of its header, reporting progress
// to `progress`. Never reads or writes outside the file data or the pixel
// memory, whatever the header claims; data that ends early leaves the rest
// of the picture black. Throws what the header step throws (BmpFormatError,
// PictureTooLargeError for more than `max_pixels` pixels), BmpFormatError
// "Bitmap too large" for a picture larger than an image can hold, and
// whatever NewImage or the stream raises; on a header failure `image` is
// left untouched.
void ReadBmp(Stream& source, Image& image, const ProgressEvent& progress, std::int64_t max_pixels);

// Reports `percent` to `progress` with `image` as sender, every time it is
// called.
void ReportBmpProgress(const Image& image, int percent, const ProgressEvent& progress);

}  // namespace corvelle
