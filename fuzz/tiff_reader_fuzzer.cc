// The TIFF codec reading a file from memory (libtiff behind our client
// procedures): the first page, whose size must be what the header alone
// says, turned upright as its Orientation tag says. The reads take the
// library's pixel limit, set low, so that inputs declaring giants are
// refused from their header instead of allocated.
#include <cstdint>
#include <optional>
#include <vector>

#include "codecs/codecs.h"
#include "codecs/tiff_codec.h"
#include "fuzz_support.h"
#include "image/image.h"
#include "image/orientation.h"
#include "image/stream.h"
#include "platform/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelle;
  static ImageLayer layer;
  MemoryStream stream(std::vector<std::uint8_t>(data, data + size));
  ReadOptions options;
  options.max_pixels = fuzz::kMaxPixels;
  Image image;
  if (const std::optional<ReadResult> facts =
          fuzz::ReadCheckingHeader(TiffCodec(), stream, options, image)) {
    Image upright;
    OrientImage(image, upright, facts->orientation);
  }
  return 0;
}
