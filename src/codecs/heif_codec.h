// HeifCodec: reads HEIF files, HEVC-coded (.heic, .heif) and AV1-coded
// (.avif), through libheif. It reads the primary image into an Rgb24 image,
// turned and mirrored as the file's own transformations say (so it is always
// upright: an Exif orientation inside the file is not applied again), and
// hands on the Exif block for the dates. When asked for a reduced picture it
// may take a thumbnail stored in the file instead. It does not write.
// Every read takes the rest of the stream into memory first: libheif reads
// from there, as it cannot survive a read that fails under it.
#pragma once

#include <string>

#include "image/codec.h"
#include "image/errors.h"

namespace corvelle {

// Data that libheif cannot read, with libheif's own message: "Cannot read
// HEIF file: Invalid input: No 'ftyp' box", ... What the stream throws
// reaches the caller unchanged.
class HeifError : public ImageError {
 public:
  using ImageError::ImageError;
};

class HeifCodec : public Codec {
 public:
  std::string Name() const override { return "THeifGraphic"; }
  // True when the data at the stream's position starts like a HEIF file (a
  // file-type box with a HEIF or AVIF brand); the position is put back.
  bool CanRead(Stream& stream) const override;
  // ReadPicture with the default ReadOptions.
  void Read(Stream& stream, Image& image, const ProgressEvent& progress) const override;
  // Decodes the primary image of the file at the stream's position into an
  // Rgb24 image (resolution 0, the screen's), upright. Transparent pixels
  // are composed onto options.background and make the result transparent.
  // A picture above options.max_pixels, or above libheif's own limits, fails
  // with PictureTooLargeError from the header, before anything is decoded.
  // With a target size, a stored thumbnail of the picture's proportions
  // that covers twice that size on both sides is decoded instead (the
  // smallest such one); ReadResult::eighths then tells its scale (see
  // there) while size stays the whole picture's. Progress: 0, then 100
  // (not after a failure).
  ReadResult ReadPicture(Stream& stream, Image& image, const ReadOptions& options,
                         const ProgressEvent& progress) const override;
  // The upright size of the primary image and Rgb24, from libheif's
  // reading of the file's boxes (which checks that the data of every image
  // lies within the file, so a file that is read is complete), `transparent`
  // when the primary image has an alpha channel; nothing for data that
  // libheif refuses.
  std::optional<ImageHeader> ReadHeader(Stream& stream) const override;
  // Fails with ImageError "Writing HEIF files is not supported".
  void Write(const Image& image, Stream& stream, const ProgressEvent& progress) const override;
  bool CanWrite() const override { return false; }
};

// Registers "HEIC" and "HEIF" ("HEIF file") and "AVIF" ("AVIF file") for one
// HeifCodec.
void RegisterHeifCodec();

}  // namespace corvelle
