// GIF test files as giflib's own encoder writes them: one frame covering
// the screen, a colour table, and a transparent colour when asked for.
#pragma once

#include <gif_lib.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

namespace corvelle::test {

using GifBytes = std::vector<std::uint8_t>;

struct GifPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> colours;  // 0xRRGGBB, at most 256
  // The colour index of pixel (x, y).
  std::function<std::uint8_t(int x, int y)> index;
  int transparent = -1;  // the transparent index; below 0 none
};

inline GifBytes EncodeGif(const GifPicture& picture) {
  GifBytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, [](GifFileType* file, const GifByteType* data, int length) {
    auto* bytes = static_cast<GifBytes*>(file->UserData);
    bytes->insert(bytes->end(), data, data + length);
    return length;
  }, &error);
  if (gif == nullptr) throw std::runtime_error("giflib cannot write");
  EGifSetGifVersion(gif, true);
  int bits = 1;
  while ((1 << bits) < static_cast<int>(picture.colours.size())) ++bits;
  std::vector<GifColorType> colours(std::size_t{1} << bits);
  for (std::size_t i = 0; i < picture.colours.size(); ++i)
    colours[i] = {static_cast<GifByteType>(picture.colours[i] >> 16),
                  static_cast<GifByteType>(picture.colours[i] >> 8),
                  static_cast<GifByteType>(picture.colours[i])};
  ColorMapObject* map = GifMakeMapObject(1 << bits, colours.data());
  bool ok = EGifPutScreenDesc(gif, picture.width, picture.height, bits, 0, map) == GIF_OK;
  if (picture.transparent >= 0) {
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, picture.transparent};
    GifByteType extension[4];
    const std::size_t size = EGifGCBToExtension(&control, extension);
    ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(size), extension) ==
                   GIF_OK;
  }
  ok = ok && EGifPutImageDesc(gif, 0, 0, picture.width, picture.height, false, nullptr) == GIF_OK;
  std::vector<GifPixelType> row(static_cast<std::size_t>(picture.width));
  for (int y = 0; ok && y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) row[static_cast<std::size_t>(x)] = picture.index(x, y);
    ok = EGifPutLine(gif, row.data(), picture.width) == GIF_OK;
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  if (!ok) throw std::runtime_error("giflib could not write the test file");
  return out;
}

// A picture of `width` x `height` in black and white halves, left and right,
// whose middle quarter is transparent when `transparent` is set.
inline GifBytes LogoGif(int width, int height, bool transparent) {
  GifPicture picture{width, height, {0x000000, 0xFFFFFF, 0xFF00FF}, nullptr,
                     transparent ? 2 : -1};
  picture.index = [=](int x, int y) -> std::uint8_t {
    if (transparent && x >= width / 4 && x < 3 * width / 4 && y >= height / 4 &&
        y < 3 * height / 4)
      return 2;
    return x < width / 2 ? 0 : 1;
  };
  return EncodeGif(picture);
}

}  // namespace corvelle::test
