/*
 * Reads a picture's declared size and Exif facts through one routine over a stream, fed either
 * from a file or from a copy of bytes held in memory; a file that cannot be opened gives empty
 * facts.
 */
#include "app/picture_facts.h"

#include <vector>

#include "codecs/declared_header.h"
#include "image/stream.h"
#include "platform/errors.h"

namespace corvelle {

namespace {

PictureFacts FactsOf(Stream& stream) {
  const DeclaredHeader header = ReadDeclaredHeader(stream);
  PictureFacts facts;
  static_cast<ExifFacts&>(facts) = ReadExifFacts(header.exif);
  // The size is set only when both sides are above 0, so width and height are present together or
  // not at all.
  if (header.width > 0 && header.height > 0) {
    facts.width = header.width;
    facts.height = header.height;
  }
  return facts;
}

}  // namespace

PictureFacts ReadPictureFacts(const std::string& path) {
  try {
    // Opening refuses what is no regular file, a FIFO among them, at once.
    FileStream stream(path, FileStream::Mode::kOpenRead);
    return FactsOf(stream);
  } catch (const FileError&) {
    return {};
  }
}

PictureFacts PictureFactsOf(std::string_view bytes) {
  MemoryStream stream(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  return FactsOf(stream);
}

}  // namespace corvelle
