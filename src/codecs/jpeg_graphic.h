// JpegImage: the image class of JPEG files, read and written through
// libjpeg. It decodes any JPEG that libjpeg turns into gray or RGB into a
// Gray8 or Rgb24 image and writes Gray8 and Rgb24 images as JFIF files.
// It is not a general JPEG toolkit: no scaling, no metadata, no CMYK.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "image/dib_graphic.h"
#include "image/registry.h"

namespace corvelle {

// The errors of JPEG data and of the codec: every fatal libjpeg error, with
// libjpeg's own message ("Not a JPEG file: starts with 0x89 0x50", ...), a
// component count other than 1 or 3 on reading, and an image that is neither
// gray scale nor true colour on writing. What the stream throws reaches the
// caller unchanged.
class JpegError : public ImageError {
 public:
  using ImageError::ImageError;
};

class JpegImage : public Image {
 public:
  std::string ClassName() const override { return "TJpegGraphic"; }

  // Writes the image as a JFIF file at the stream's position: baseline (or
  // progressive) at Quality, with the image's resolution in dots per inch.
  void SaveToStream(Stream& stream) const override;
  // True when the stream holds a JFIF header at its position (start of image,
  // APP0, "JFIF\0"); the position is put back.
  bool CanLoadFromStream(Stream& stream) const override;
  // Decodes the JPEG data at the stream's position into a Gray8 (with the
  // gray palette) or Rgb24 image. `image_index` is ignored.
  void LoadImageFromStream(Stream& stream, int image_index) override;

  std::uint8_t Quality = 80;    // libjpeg takes 0 as 1 and above 100 as 100
  bool Progressive = false;     // libjpeg's standard progressive scans
  bool OptimizeCoding = false;  // optimal Huffman tables

 protected:
  std::unique_ptr<Image> CreateSameClass() const override;
};

// JpegImage as the registry knows it.
extern const GraphicClass kJpegGraphicClass;

// Registers "JPG" and then "JPEG", both described "JPEG".
void RegisterJpegGraphic();

}  // namespace corvelle
