#include "image/codec.h"

#include "image/errors.h"
#include "image/stream.h"

namespace corvelle {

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

void Codec::WriteFile(const Image& image, const std::string& file_name,
                      const ProgressEvent& progress) const {
  FileStream stream(file_name, FileStream::Mode::kCreate);
  Write(image, stream, progress);
}

}  // namespace corvelle
