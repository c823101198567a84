// The HEIF codec reading a file from memory (libheif behind our reader):
// the whole primary picture, whose size must be what the header alone
// says, and the reduced road, whose picture (a stored thumbnail or the
// whole one) must still cover twice the size asked for. The reads take the
// library's pixel limit, set low, so that inputs declaring giants are
// refused from their header instead of decoded.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "codecs/codecs.h"
#include "codecs/heif_codec.h"
#include "fuzz_support.h"
#include "image/image.h"
#include "image/stream.h"
#include "platform/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelle;
  static ImageLayer layer;
  MemoryStream stream(std::vector<std::uint8_t>(data, data + size));
  const HeifCodec codec;
  const std::optional<ImageHeader> header = codec.ReadHeader(stream);

  ReadOptions options;
  options.max_pixels = fuzz::kMaxPixels;
  Image image;
  stream.SetPosition(0);
  try {
    const ReadResult facts = codec.ReadPicture(stream, image, options, {});
    fuzz::CheckHeaderAgrees(header, image);
    if (facts.orientation != Orientation::kUpright) abort();
  } catch (const Error&) {
    // A refused file is a result, not a finding.
  }

  PictureSize target;
  options.target_size = [&target](const ReadResult& facts) {
    target = {std::max(1, facts.size.width / 16), std::max(1, facts.size.height / 16)};
    return target;
  };
  stream.SetPosition(0);
  try {
    const ReadResult facts = codec.ReadPicture(stream, image, options, {});
    if (facts.eighths < 1 || facts.eighths > 8) abort();
    if (image.width() < 2 * target.width && image.width() != facts.size.width) abort();
    if (image.height() < 2 * target.height && image.height() != facts.size.height) abort();
  } catch (const Error&) {
  }
  return 0;
}
