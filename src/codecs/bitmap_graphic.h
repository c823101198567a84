// BmpImage: the image class for device-independent bitmap (.bmp) files.
//
// Reading uses the codec's own reader for the 1-, 4-, 8- and 24-bit files
// with an OS/2 1.x (12-byte) or a 16- to 64-byte info header, uncompressed or
// run-length encoded. Whatever that reader refuses (16- and 32-bit files, bit
// fields, the larger Windows headers, damaged files) is handed to Qt's BMP
// reader. Writing always produces an uncompressed file with a 40-byte info
// header, the image's own palette and its rows exactly as held.
#pragma once

#include <memory>
#include <string>

#include "image/dib_graphic.h"
#include "image/registry.h"

namespace corvelle {

class BmpImage : public Image {
 public:
  std::string ClassName() const override { return "TBitmapGraphic"; }

  // Writes the image at the stream's position (see the layout in the .cc).
  void SaveToStream(Stream& stream) const override;
  // True when the next two bytes are "BM"; the position is put back.
  bool CanLoadFromStream(Stream& stream) const override;
  // Reads the BMP that starts at the stream's position, replacing the image.
  // A BMP file holds one image, so `image_index` is ignored. Fails with
  // ImageError "Cannot read bitmap: ..." when neither reader can read it.
  void LoadImageFromStream(Stream& stream, int image_index) override;

 protected:
  std::unique_ptr<Image> CreateSameClass() const override;
};

// The registry's handle on BmpImage.
extern const GraphicClass kBitmapGraphicClass;

// Registers "BMP" ("Bitmap file") for BmpImage.
void RegisterBitmapGraphic();

}  // namespace corvelle
