// WebpCodec: reads and writes WebP files through libwebp.
//
// Reading takes lossy and lossless still pictures, with or without alpha,
// into an Rgb24 image: alpha is composed onto ReadOptions::background. With
// a target size it decodes at a reduced scale (libwebp's own averaging
// scaler). The Exif chunk is handed on in the form the JPEG codec gives
// ("Exif", two zero bytes, TIFF data), with the orientation it records.
// Animated WebP files are refused. Writing makes a lossy WebP at the
// codec's quality, without metadata.
#pragma once

#include <string>

#include "image/codec.h"
#include "image/errors.h"

namespace corvelle {

// A WebP file that cannot be read ("Cannot read WebP file: REASON", such as
// "the data ends early" or "damaged data") or an image that cannot be
// written ("Cannot write WebP file: REASON"). What the stream throws
// reaches the caller unchanged.
class WebpError : public ImageError {
 public:
  using ImageError::ImageError;
};

// How WebP files are written.
struct WebpOptions {
  int quality = 85;  // 0 (smallest) to 100 (best) for the lossy encoder; clamped to that
};

class WebpCodec : public Codec {
 public:
  explicit WebpCodec(const WebpOptions& options = WebpOptions()) : options_(options) {}

  const WebpOptions& options() const { return options_; }

  std::string Name() const override { return "TWebpGraphic"; }
  // True when the data at the position begins "RIFF", a size, "WEBP"; the
  // position is put back.
  bool CanRead(Stream& stream) const override;
  // ReadPicture with the default ReadOptions.
  void Read(Stream& stream, Image& image, const ProgressEvent& progress) const override;
  // Reads the WebP file at the stream's position into an Rgb24 image,
  // refusing a picture above options.max_pixels from its header, before
  // anything is decoded. With a target size it decodes at the smallest
  // scale of 1/8 ... 8/8 whose picture covers twice that size on both sides,
  // each side ceil(side × eighths / 8). The facts carry the whole picture's
  // size, the Exif block and its orientation, and whether any pixel was
  // transparent. Progress: 0 and 100 (not after a failure).
  ReadResult ReadPicture(Stream& stream, Image& image, const ReadOptions& options,
                         const ProgressEvent& progress) const override;
  // The size and format (Rgb24) that Read gives, from the header alone;
  // `complete` when the stream holds the whole RIFF container it announces,
  // `transparent` when it declares alpha. Nothing for data that is no still
  // WebP picture.
  std::optional<ImageHeader> ReadHeader(Stream& stream) const override;
  // Writes the image as a lossy WebP at the codec's quality. Sides above
  // 16383 pixels, which WebP cannot hold, fail with WebpError before
  // anything is written.
  void Write(const Image& image, Stream& stream, const ProgressEvent& progress) const override;

 private:
  WebpOptions options_;
};

// Registers "WEBP" ("WebP file") for a WebpCodec with the default options
// (quality 85).
void RegisterWebpCodec();

}  // namespace corvelle
