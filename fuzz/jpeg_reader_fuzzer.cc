// The JPEG codec decoding a file from memory (libjpeg behind our adapters),
// the codec's own reading of the frame header, which must agree with the
// picture decoded, and the picture-facts reader on the same bytes: the walk
// over the JPEG segments and libexif on the Exif block. Inputs whose frame
// header, as libjpeg reads it, declares more than kMaxPixels are not
// decoded.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include <jpeglib.h>

#include "app/picture_facts.h"
#include "codecs/codecs.h"
#include "codecs/jpeg_codec.h"
#include "fuzz_support.h"
#include "image/image.h"
#include "image/stream.h"
#include "platform/errors.h"

namespace {

struct ProbeError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void LeaveProbe(j_common_ptr info) { std::longjmp(reinterpret_cast<ProbeError*>(info->err)->jump, 1); }
void Quiet(j_common_ptr) {}

// The pixels the frame header declares, or 0 when libjpeg cannot read the
// header (the codec then fails on it in the same way).
std::uint64_t DeclaredPixels(const std::uint8_t* data, std::size_t size) {
  jpeg_decompress_struct info;
  ProbeError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = LeaveProbe;
  error.manager.output_message = Quiet;
  std::uint64_t pixels = 0;
  jpeg_create_decompress(&info);
  if (setjmp(error.jump) == 0) {
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK)
      pixels = std::uint64_t{info.image_width} * info.image_height;
  }
  jpeg_destroy_decompress(&info);
  return pixels;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvelle;
  static ImageLayer layer;
  PictureFactsOf(std::string_view(reinterpret_cast<const char*>(data), size));
  MemoryStream stream(std::vector<std::uint8_t>(data, data + size));
  const std::optional<ImageHeader> header = JpegCodec().ReadHeader(stream);
  if (size == 0 || DeclaredPixels(data, size) > fuzz::kMaxPixels) return 0;
  stream.SetPosition(0);
  Image image;
  try {
    JpegCodec().Read(stream, image, {});
  } catch (const Error&) {
    // A refused file is a result, not a finding.
    return 0;
  }
  fuzz::CheckHeaderAgrees(header, image);
  return 0;
}
