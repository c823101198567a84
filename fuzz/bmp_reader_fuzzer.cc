// The BMP codec reading a file from memory: both of its readers, every
// header and compression, and its reading of the header alone, which must
// agree with the picture read. Inputs whose header declares more than
// kMaxPixels are not read whole.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "codecs/bmp_codec.h"
#include "codecs/codecs.h"
#include "fuzz_support.h"
#include "image/image.h"
#include "image/stream.h"
#include "platform/errors.h"

namespace {

std::uint32_t Le(const std::uint8_t* p, int bytes) {
  std::uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | p[i];
  return value;
}

// The pixels that the header at `start` ("BM", then the info header)
// declares; 0 when it declares none that can be read.
std::uint64_t DeclaredPixels(const std::uint8_t* data, std::size_t size, std::size_t start) {
  if (size < start + 26 || data[start] != 'B' || data[start + 1] != 'M') return 0;
  const std::uint8_t* info = data + start + 14;
  if (Le(info, 4) == 12) return std::uint64_t{Le(info + 4, 2)} * Le(info + 6, 2);
  const std::int64_t width = static_cast<std::int32_t>(Le(info + 4, 4));
  const std::int64_t height = static_cast<std::int32_t>(Le(info + 8, 4));
  return static_cast<std::uint64_t>(std::llabs(width)) * static_cast<std::uint64_t>(std::llabs(height));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelle;
  static ImageLayer layer;
  MemoryStream stream(std::vector<std::uint8_t>(data, data + size));
  const std::optional<ImageHeader> header = BmpCodec().ReadHeader(stream);
  // The header at the start, or behind an OS/2 bitmap array's 14 bytes.
  if (DeclaredPixels(data, size, 0) > fuzz::kMaxPixels || DeclaredPixels(data, size, 14) > fuzz::kMaxPixels)
    return 0;
  stream.SetPosition(0);
  Image image;
  try {
    BmpCodec().Read(stream, image, {});
  } catch (const Error&) {
    // A refused file is a result, not a finding.
    return 0;
  }
  fuzz::CheckHeaderAgrees(header, image);
  return 0;
}
