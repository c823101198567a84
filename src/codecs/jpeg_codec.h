// JpegCodec: reads and writes JPEG files through libjpeg. It decodes any
// JPEG that libjpeg turns into gray or RGB into a Gray8 or Rgb24 image,
// whole or at a reduced scale, and writes Gray8 and Rgb24 images as JFIF
// files. Of the metadata it reads the Exif orientation and hands on the
// Exif block as stored; it writes an Exif block only when given one whole.
// It is not a general JPEG toolkit: no other scaling, no CMYK.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image/codec.h"
#include "image/errors.h"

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

// How JPEG files are written.
struct JpegOptions {
  int quality = 80;              // libjpeg takes 0 and below as 1, above 100 as 100
  bool progressive = false;      // libjpeg's standard progressive scans
  bool optimise_coding = false;  // optimal Huffman tables
  // An Exif block ("Exif", two zero bytes, TIFF data; see
  // codecs/exif_date_block.h) written as an APP1 segment right after the
  // JFIF header; none when empty. At most kLargestExifBlock bytes.
  std::vector<std::uint8_t> exif = {};
};

// The most bytes a segment holds besides its length.
inline constexpr std::size_t kLargestExifBlock = 0xFFFF - 2;

class JpegCodec : public Codec {
 public:
  explicit JpegCodec(const JpegOptions& options = JpegOptions()) : options_(options) {}

  const JpegOptions& options() const { return options_; }

  std::string Name() const override { return "TJpegGraphic"; }
  // True when the stream holds a JFIF header at its position (start of image,
  // APP0, "JFIF\0"); the position is put back.
  bool CanRead(Stream& stream) const override;
  // Decodes the JPEG data at the stream's position into a Gray8 (with the
  // gray palette) or Rgb24 image, with the JFIF density as resolution.
  // Progress: 0, then once per row when the percent changes, then 100 (not
  // after a failure). A read that fails after the image was made leaves
  // the rows decoded so far and blank ones after them. The same as
  // ReadPicture with the default ReadOptions.
  void Read(Stream& stream, Image& image, const ProgressEvent& progress) const override;
  // As Read, refusing a picture above options.max_pixels from its header;
  // libjpeg may then reserve no more memory than a picture of the declared
  // size needs. With a target size it decodes at the smallest scale of
  // 1/8 ... 8/8 whose picture covers twice that size on both sides (libjpeg
  // makes each 1/8 pixel the mean of an 8 x 8 block). The facts carry the
  // whole picture's size, the Exif orientation (kUpright without one) and
  // libjpeg's warnings ("Premature end of JPEG file", "Corrupt JPEG data:
  // ...") for data that it read past.
  ReadResult ReadPicture(Stream& stream, Image& image, const ReadOptions& options,
                           const ProgressEvent& progress) const override;
  // The size and format that Read gives, from libjpeg's reading of the
  // header alone (codecs/jpeg_header.h): nothing where that reading fails
  // or the colour space is one that Read refuses. `complete` tells whether
  // the data ends with the end-of-image marker. The Exif block is not read
  // (so nothing tells the orientation).
  std::optional<ImageHeader> ReadHeader(Stream& stream) const override;
  // Writes the image as a JFIF file at the stream's position, with the
  // image's resolution in dots per inch and the options of this codec.
  // Without an Exif block the bytes are libjpeg's own for those settings.
  // An Exif block above kLargestExifBlock fails with JpegError "Exif block
  // too large" before anything is written. Progress as for Read.
  void Write(const Image& image, Stream& stream, const ProgressEvent& progress) const override;

 private:
  JpegOptions options_;
};

// Registers "JPG" and then "JPEG", both described "JPEG", for one JpegCodec
// with the default options (quality 80, baseline, standard Huffman tables).
void RegisterJpegCodec();

}  // namespace corvelle
