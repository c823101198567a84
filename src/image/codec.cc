/*
 * Supplies the Codec base class defaults, which a format codec overrides where it can do more. By
 * default a stream holds one image, a frame is read as a plain image with no interval, appending
 * throws and there is no header. The file variants open a FileStream and pass it to the stream
 * methods. ReadPicture adds the pixel-limit check after decoding.
 */
#include "image/codec.h"

#include <string>

#include "image/errors.h"
#include "image/stream.h"

namespace corvelle {

void CheckPixelLimit(std::int64_t width, std::int64_t height, std::int64_t max_pixels) {
  // Compared by division, so that no product can overflow.
  if (width > 0 && height > 0 && width > max_pixels / height) {
    throw PictureTooLargeError("Picture too large (" + std::to_string(width) + " \u00D7 " +
                               std::to_string(height) + ")");
  }
}

ReadResult Codec::ReadPicture(Stream& stream, Image& image, const ReadOptions& options,
                                const ProgressEvent& progress) const {
  Read(stream, image, progress);
  // The limit is checked on the size actually decoded, after the pixels have been read.
  CheckPixelLimit(image.width(), image.height(), options.max_pixels);
  // The base always reports an upright orientation.
  return ReadResult{{image.width(), image.height()}, image.format(), Orientation::kUpright};
}

int Codec::ImageCount(Stream&) const { return 1; }

std::optional<std::uint32_t> Codec::ReadFrame(Stream& stream, int /*index*/, Image& image,
                                              const ProgressEvent& progress) const {
  Read(stream, image, progress);
  return std::nullopt;
}

void Codec::Append(const Image&, Stream&, const ProgressEvent&) const {
  throw ImageError("The " + Name() + " format does not support multiple images");
}

std::optional<ImageHeader> Codec::ReadHeader(Stream&) const { return std::nullopt; }

std::optional<ImageHeader> Codec::ReadFileHeader(const std::string& file_name) const {
  try {
    FileStream stream(file_name, FileStream::Mode::kOpenRead);
    return ReadHeader(stream);
  } catch (const FileError&) {
    return std::nullopt;
  }
}

void Codec::ReadFile(const std::string& file_name, Image& image,
                     const ProgressEvent& progress) const {
  FileStream stream(file_name, FileStream::Mode::kOpenRead);
  Read(stream, image, progress);
}

ReadResult Codec::ReadPictureFile(const std::string& file_name, Image& image,
                                    const ReadOptions& options,
                                    const ProgressEvent& progress) const {
  FileStream stream(file_name, FileStream::Mode::kOpenRead);
  return ReadPicture(stream, image, options, progress);
}

void Codec::WriteFile(const Image& image, const std::string& file_name,
                      const ProgressEvent& progress) const {
  if (!CanWrite()) {
    // The codec's own refusal, before the file is touched.
    MemoryStream refused;
    Write(image, refused, progress);
  }
  // kCreate makes the file only after the refusal check above has run.
  FileStream stream(file_name, FileStream::Mode::kCreate);
  Write(image, stream, progress);
}

}  // namespace corvelle
