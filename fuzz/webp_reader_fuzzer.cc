// The WebP codec reading a file from memory: lossy and lossless pictures
// with alpha, the Exif chunk, scaled decoding (a target size taken from the
// data's first byte), and its reading of the header alone, which must agree
// with the picture read whole. The reads take the library's pixel limit, set low, so that inputs
// declaring giants are refused from their header instead of allocated.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "codecs/codecs.h"
#include "codecs/webp_codec.h"
#include "fuzz_support.h"
#include "image/image.h"
#include "image/stream.h"
#include "platform/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelle;
  static ImageLayer layer;
  MemoryStream stream(std::vector<std::uint8_t>(data, data + size));
  const WebpCodec codec;
  ReadOptions options;
  options.max_pixels = fuzz::kMaxPixels;
  options.background = 0x336699;
  Image image;
  if (!fuzz::ReadCheckingHeader(codec, stream, options, image)) return 0;
  // Once more at a reduced scale: the image must be the size that the scale
  // promises.
  if (size > 0) {
    stream.SetPosition(0);
    const int side = data[0] % 64;
    options.target_size = [side](const ReadResult&) { return PictureSize{side, side}; };
    try {
      const ReadResult facts = codec.ReadPicture(stream, image, options, {});
      if (image.width() != (facts.size.width * facts.eighths + 7) / 8 ||
          image.height() != (facts.size.height * facts.eighths + 7) / 8)
        abort();
    } catch (const Error&) {
      return 0;
    }
  }
  return 0;
}
