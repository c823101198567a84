// An Exif block, the contents of a JPEG APP1 segment ("Exif", two zero
// bytes, then TIFF data), loaded with libexif with the tags as the file
// stores them: libexif adds no entries a file lacks (with made-up values,
// such as the current time as its date) and changes none. It gives the few
// kinds of value that the codecs read, by tag, in the block's own byte
// order. libexif stays behind this file; the block is read, never written.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace corvelle {

// An Exif RATIONAL; the denominator is never 0 in one that is given.
struct ExifFraction {
  std::uint32_t numerator = 0;
  std::uint32_t denominator = 1;
  bool operator==(const ExifFraction&) const = default;
};

// Where a tag is looked up: in the first image directory alone, or in each
// directory in turn (first image, second image, Exif, GPS,
// interoperability), taking the first entry found.
enum class ExifDirectories { kFirstImage, kAll };

class ExifBlock {
 public:
  // Loads `data`, which need not outlive the block. Data that does not begin
  // with the Exif name, is longer than a segment holds, or for which libexif
  // cannot make room gives a block without tags; damaged data gives what
  // libexif could read of it.
  explicit ExifBlock(std::span<const std::uint8_t> data);
  ~ExifBlock();
  ExifBlock(const ExifBlock&) = delete;
  ExifBlock& operator=(const ExifBlock&) = delete;

  // The first value of the entry for `tag` when the entry holds at least
  // one value of the kind asked for; nothing otherwise (no entry, another
  // type, no value, a RATIONAL with a zero denominator).
  std::optional<std::uint16_t> Short(std::uint16_t tag, ExifDirectories where) const;
  std::optional<std::uint32_t> Long(std::uint16_t tag, ExifDirectories where) const;
  std::optional<ExifFraction> Rational(std::uint16_t tag, ExifDirectories where) const;
  // The bytes of an ASCII entry as stored, up to its value count (which
  // counts the terminating zero, when there is one).
  std::optional<std::string> Ascii(std::uint16_t tag, ExifDirectories where) const;

 private:
  struct Loaded;  // libexif's data
  std::unique_ptr<Loaded> loaded_;
};

}  // namespace corvelle
