// The resize transform. The input's first seven bytes choose the source's
// width, height and pixel format, the new width and height, the kernel and
// the flags (bit 0 filtered, bit 1 force the format, bits 2-4 the target
// format, bits 5-7 one less than the eighths of a picture that a reader
// reduced to the source, 7 for none); the rest fills the source's pixel
// rows. Sizes are single bytes, so pictures stay small.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "codecs/codecs.h"
#include "image/image.h"
#include "platform/errors.h"
#include "thumbs/resize_transform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelle;
  static ImageLayer layer;
  if (size < 7) return 0;
  const int width = data[0], height = data[1];
  const auto format = static_cast<ImageFormat>(data[2] % 6);
  const int new_width = data[3], new_height = data[4];
  const auto kernel = static_cast<ResizeFilter>(data[5] % 6);
  const std::uint8_t flags = data[6];
  const int eighths = 1 + (flags >> 5);  // the scale a reader took; 8: the whole picture
  data += 7;
  size -= 7;

  Image source;
  try {
    source.NewImage(width, height, format, nullptr, 96, 96);
  } catch (const Error&) {
    return 0;  // a zero size
  }
  const std::size_t row_bytes = static_cast<std::size_t>(source.row_bytes());
  for (int y = 0; y < height && size > 0; ++y) {
    const std::size_t count = std::min(row_bytes, size);
    std::memcpy(source.ScanLine(y), data, count);
    data += count;
    size -= count;
  }

  ResizeTransform transform;
  transform.SetSize(new_width, new_height);
  transform.set_filtered((flags & 1) != 0);
  transform.set_filter(kernel);
  transform.set_force_format((flags & 2) != 0);
  transform.set_target_format(static_cast<ImageFormat>((flags >> 2) % 6));
  Image dest;
  try {
    if (eighths < 8) {
      transform.ApplyOnDestReduced(source, dest, width * 8 / eighths, height * 8 / eighths,
                                   eighths);
    } else {
      transform.ApplyOnDest(source, dest);
    }
    // Back to the source's size in place, as the thumbnail creator scales.
    transform.SetSize(width, height);
    transform.ApplyOnDest(dest, dest);
  } catch (const Error&) {
    // Refused sizes are results, not findings.
  }
  return 0;
}
