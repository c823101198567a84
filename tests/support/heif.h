// HEIF and AVIF test files, encoded with libheif's own encoders (x265 for
// HEVC, aom for AV1, which Debian's libheif carries): a picture given pixel
// by pixel, with the orientation libheif writes as rotation and mirror
// properties, a stored thumbnail and an Exif block when asked for.
#pragma once

#include <libheif/heif.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvelle::test {

using HeifBytes = std::vector<std::uint8_t>;

struct HeifPicture {
  int width = 0;
  int height = 0;
  // Colour 0xRRGGBB and alpha (255 opaque) of stored pixel (x, y).
  std::function<std::uint32_t(int x, int y)> colour;
  std::function<std::uint8_t(int x, int y)> alpha;  // empty: no alpha channel
  heif_compression_format compression = heif_compression_HEVC;
  int quality = 90;
  // The Exif-numbered orientation that the file's transformations give:
  // 6 stores the picture so that it is shown turned a quarter clockwise.
  int orientation = 1;
  int thumbnail_box = 0;      // a thumbnail fitted into this square; 0: none
  HeifBytes exif = {};        // an Exif block ("Exif", two zeros, TIFF data)
};

inline HeifBytes EncodeHeif(const HeifPicture& picture) {
  heif_init(nullptr);
  const auto check = [](const heif_error& error) {
    if (error.code != heif_error_Ok) throw std::runtime_error(error.message);
  };
  std::unique_ptr<heif_context, void (*)(heif_context*)> context(heif_context_alloc(),
                                                                  heif_context_free);
  heif_encoder* raw_encoder = nullptr;
  check(heif_context_get_encoder_for_format(context.get(), picture.compression, &raw_encoder));
  std::unique_ptr<heif_encoder, void (*)(heif_encoder*)> encoder(raw_encoder,
                                                                  heif_encoder_release);
  check(heif_encoder_set_lossy_quality(encoder.get(), picture.quality));

  const bool alpha = static_cast<bool>(picture.alpha);
  heif_image* raw_image = nullptr;
  check(heif_image_create(picture.width, picture.height, heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                          &raw_image));
  std::unique_ptr<heif_image, void (*)(const heif_image*)> image(raw_image, heif_image_release);
  check(heif_image_add_plane(image.get(), heif_channel_interleaved, picture.width,
                             picture.height, 8));
  int stride = 0;
  std::uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
  for (int y = 0; y < picture.height; ++y) {
    std::uint8_t* p = plane + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < picture.width; ++x) {
      const std::uint32_t colour = picture.colour(x, y);
      *p++ = static_cast<std::uint8_t>(colour >> 16);
      *p++ = static_cast<std::uint8_t>(colour >> 8);
      *p++ = static_cast<std::uint8_t>(colour);
      if (alpha) *p++ = picture.alpha(x, y);
    }
  }

  std::unique_ptr<heif_encoding_options, void (*)(heif_encoding_options*)> options(
      heif_encoding_options_alloc(), heif_encoding_options_free);
  options->image_orientation = static_cast<heif_orientation>(picture.orientation);
  heif_image_handle* raw_handle = nullptr;
  check(heif_context_encode_image(context.get(), image.get(), encoder.get(), options.get(),
                                  &raw_handle));
  std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)> handle(
      raw_handle, heif_image_handle_release);
  if (picture.thumbnail_box > 0) {
    check(heif_context_encode_thumbnail(context.get(), image.get(), handle.get(), encoder.get(),
                                        options.get(), picture.thumbnail_box, nullptr));
  }
  if (!picture.exif.empty()) {
    check(heif_context_add_exif_metadata(context.get(), handle.get(), picture.exif.data(),
                                         static_cast<int>(picture.exif.size())));
  }

  HeifBytes bytes;
  heif_writer writer{1, [](heif_context*, const void* data, std::size_t size, void* user_data) {
                       auto* out = static_cast<HeifBytes*>(user_data);
                       const auto* first = static_cast<const std::uint8_t*>(data);
                       out->insert(out->end(), first, first + size);
                       return heif_error{heif_error_Ok, heif_suberror_Unspecified, "Success"};
                     }};
  check(heif_context_write(context.get(), &writer, &bytes));
  return bytes;
}

// Four flat quadrants, red, green, blue and white from the top left in
// reading order, so that any turn or mirror shows.
inline std::uint32_t Quadrants(int x, int y, int width, int height) {
  static constexpr std::uint32_t kColours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  return kColours[(y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0)];
}

// `bytes` with the width and height of every image-size property ('ispe'
// box) set to `width` x `height`, as a hostile file would declare them.
inline HeifBytes WithDeclaredSize(HeifBytes bytes, std::uint32_t width, std::uint32_t height) {
  for (std::size_t i = 4; i + 16 <= bytes.size(); ++i) {
    if (bytes[i] != 'i' || bytes[i + 1] != 's' || bytes[i + 2] != 'p' || bytes[i + 3] != 'e')
      continue;
    for (int k = 0; k < 4; ++k) {
      bytes[i + 8 + k] = static_cast<std::uint8_t>(width >> (24 - 8 * k));
      bytes[i + 12 + k] = static_cast<std::uint8_t>(height >> (24 - 8 * k));
    }
  }
  return bytes;
}

}  // namespace corvelle::test
