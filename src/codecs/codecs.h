// Set-up and tear-down of the image layer with its codecs: the default
// palettes first, then the formats in their fixed order ("BMP", then "JPG"
// and "JPEG", then "PNG", "WEBP", then the formats that are only read:
// "GIF", "TIF" and "TIFF", "HEIC", "HEIF" and "AVIF"). Programs and tests
// hold one ImageLayer for their whole life.
#pragma once

namespace corvelle {

class ImageLayer {
 public:
  ImageLayer();
  ~ImageLayer();
  ImageLayer(const ImageLayer&) = delete;
  ImageLayer& operator=(const ImageLayer&) = delete;
};

}  // namespace corvelle
