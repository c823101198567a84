// The JPEG codec decoding a file from memory (libjpeg behind our adapters)
// on both roads, whole and at a reduced scale, with the Exif orientation
// applied; the codec's reading of the header alone, which must agree with
// the picture decoded whole; and the picture-facts reader on the same
// bytes: libjpeg's reading of the header as far as the data goes, and
// libexif on the Exif block.
// The reads take the library's pixel limit, set low, so that inputs
// declaring giants are refused from their header instead of allocated.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "app/picture_facts.h"
#include "codecs/codecs.h"
#include "codecs/jpeg_codec.h"
#include "fuzz_support.h"
#include "image/image.h"
#include "image/orientation.h"
#include "image/stream.h"
#include "platform/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelle;
  static ImageLayer layer;
  const PictureFacts facts =
      PictureFactsOf(std::string_view(reinterpret_cast<const char*>(data), size));
  MemoryStream stream(std::vector<std::uint8_t>(data, data + size));
  const JpegCodec codec;
  const std::optional<ImageHeader> header = codec.ReadHeader(stream);

  ReadOptions options;
  options.max_pixels = fuzz::kMaxPixels;
  Image image;
  stream.SetPosition(0);
  try {
    codec.ReadPicture(stream, image, options, {});
    fuzz::CheckHeaderAgrees(header, image);
    // A page gives the size of the picture decoded.
    if (facts.width != static_cast<std::uint32_t>(image.width()) ||
        facts.height != static_cast<std::uint32_t>(image.height()))
      abort();
  } catch (const Error&) {
    // A refused file is a result, not a finding.
  }

  // The reduced road, for a thumbnail a sixteenth of the picture's size: the
  // picture read must still cover twice that.
  options.target_size = [](const ReadResult& facts) {
    return PictureSize{std::max(1, facts.size.width / 16), std::max(1, facts.size.height / 16)};
  };
  stream.SetPosition(0);
  try {
    const ReadResult facts = codec.ReadPicture(stream, image, options, {});
    if (facts.eighths < 1 || facts.eighths > 8) abort();
    if (static_cast<std::int64_t>(image.width()) * 8 < std::int64_t{facts.size.width} * facts.eighths)
      abort();
    Image upright;
    OrientImage(image, upright, facts.orientation);
  } catch (const Error&) {
  }
  return 0;
}
