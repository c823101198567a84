// The GIF codec reading a file from memory: the first frame on its screen,
// transparency, interlacing, giflib's failures, and its reading of the header
// alone, which must agree with the picture read. The reads take the library's pixel limit, set low, so that inputs
// declaring giants are refused from their header instead of allocated.
#include <cstdint>
#include <optional>
#include <vector>

#include "codecs/codecs.h"
#include "codecs/gif_codec.h"
#include "fuzz_support.h"
#include "image/image.h"
#include "image/stream.h"
#include "platform/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelle;
  static ImageLayer layer;
  MemoryStream stream(std::vector<std::uint8_t>(data, data + size));
  ReadOptions options;
  options.max_pixels = fuzz::kMaxPixels;
  options.background = 0x336699;
  Image image;
  fuzz::ReadCheckingHeader(GifCodec(), stream, options, image);
  return 0;
}
