// The header of a JPEG file read by hand, without libjpeg and without
// decoding anything: the frame header (SOF) gives the size and the number of
// colour components, and so the pixel format that JpegCodec::Read gives.
#pragma once

#include <optional>

#include "image/codec.h"
#include "image/stream.h"

namespace corvelle {

// The size and pixel format of the JPEG at the stream's position: Gray8 for
// one component, Rgb24 for three. Nothing when the data is no JPEG, ends
// before its frame header, or holds a frame that the codec does not read as
// gray or colour (another component count, a precision other than 8 bits, a
// lossless or hierarchical frame, a height left to a later marker).
// `complete` tells whether the data ends with the end-of-image marker. The
// position is not kept; stream failures travel on.
std::optional<ImageHeader> ReadJpegHeader(Stream& stream);

}  // namespace corvelle
