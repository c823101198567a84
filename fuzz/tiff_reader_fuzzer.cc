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
  const TiffCodec codec;
  const std::optional<ImageHeader> header = codec.ReadHeader(stream);
  stream.SetPosition(0);
  ReadOptions options;
  options.max_pixels = fuzz::kMaxPixels;
  Image image;
  try {
    const ReadResult facts = codec.ReadPicture(stream, image, options, {});
    fuzz::CheckHeaderAgrees(header, image);
    Image upright;
    OrientImage(image, upright, facts.orientation);
  } catch (const Error&) {
    // A refused file is a result, not a finding.
  }
  return 0;
}
