// Exif blocks built byte by byte for tests: a TIFF structure in either byte
// order with IFD0 and, when it has fields, the Exif IFD, wrapped in a JPEG
// APP1 segment. Values of more than four bytes go to a data area after the
// IFDs, as cameras write them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvelle::test {

struct ExifField {
  std::uint16_t tag;
  std::uint16_t type;  // 2 ASCII, 3 SHORT, 4 LONG, 5 RATIONAL
  std::uint32_t count;
  std::vector<std::uint32_t> numbers;  // SHORT, LONG: the values; RATIONAL: pairs
  std::string text;                    // ASCII, written with a byte 0 after it
};

inline ExifField AsciiField(std::uint16_t tag, const std::string& text) {
  return {tag, 2, static_cast<std::uint32_t>(text.size() + 1), {}, text};
}
inline ExifField ShortField(std::uint16_t tag, std::uint16_t value) { return {tag, 3, 1, {value}, {}}; }
inline ExifField RationalField(std::uint16_t tag, std::uint32_t numerator, std::uint32_t denominator) {
  return {tag, 5, 1, {numerator, denominator}, {}};
}

class ExifBuilder {
 public:
  explicit ExifBuilder(bool big_endian) : big_endian_(big_endian) {}

  // The APP1 segment (marker, length, "Exif\0\0", TIFF) for the fields.
  std::string Segment(const std::vector<ExifField>& ifd0, const std::vector<ExifField>& exif) {
    std::vector<ExifField> first = ifd0;
    if (!exif.empty()) first.push_back({0x8769, 4, 1, {0}, {}});  // the Exif IFD's offset
    const std::uint32_t ifd0_at = 8;
    const std::uint32_t exif_at = ifd0_at + IfdSize(first);
    data_at_ = exif_at + (exif.empty() ? 0 : IfdSize(exif));
    if (!exif.empty()) first.back().numbers = {exif_at};
    tiff_ = big_endian_ ? std::string("MM\0\x2A", 4) : std::string("II\x2A\0", 4);
    Put32(tiff_, ifd0_at);
    data_.clear();
    WriteIfd(first);
    if (!exif.empty()) WriteIfd(exif);
    std::string body = std::string("Exif\0\0", 6) + tiff_ + data_;
    const std::size_t length = body.size() + 2;
    return std::string("\xFF\xE1", 2) + static_cast<char>(length >> 8) +
           static_cast<char>(length & 0xFF) + body;
  }

 private:
  static std::uint32_t IfdSize(const std::vector<ExifField>& fields) {
    return static_cast<std::uint32_t>(2 + 12 * fields.size() + 4);
  }

  void Put16(std::string& out, std::uint32_t v) const {
    if (big_endian_) {
      out += static_cast<char>(v >> 8);
      out += static_cast<char>(v & 0xFF);
    } else {
      out += static_cast<char>(v & 0xFF);
      out += static_cast<char>(v >> 8);
    }
  }
  void Put32(std::string& out, std::uint32_t v) const {
    if (big_endian_) {
      Put16(out, v >> 16);
      Put16(out, v & 0xFFFF);
    } else {
      Put16(out, v & 0xFFFF);
      Put16(out, v >> 16);
    }
  }

  std::string ValueBytes(const ExifField& field) const {
    std::string bytes;
    if (field.type == 2) return field.text + '\0';
    for (std::uint32_t n : field.numbers) field.type == 3 ? Put16(bytes, n) : Put32(bytes, n);
    return bytes;
  }

  void WriteIfd(const std::vector<ExifField>& fields) {
    Put16(tiff_, static_cast<std::uint32_t>(fields.size()));
    for (const ExifField& field : fields) {
      Put16(tiff_, field.tag);
      Put16(tiff_, field.type);
      Put32(tiff_, field.count);
      std::string value = ValueBytes(field);
      if (value.size() <= 4) {
        tiff_ += value + std::string(4 - value.size(), '\0');
      } else {
        Put32(tiff_, data_at_ + static_cast<std::uint32_t>(data_.size()));
        data_ += value;
      }
    }
    Put32(tiff_, 0);  // no next IFD
  }

  bool big_endian_;
  std::uint32_t data_at_ = 0;
  std::string tiff_;
  std::string data_;
};

// `jpeg` with `segment` inserted right after its start-of-image marker.
inline std::string WithSegment(const std::string& jpeg, const std::string& segment) {
  return jpeg.substr(0, 2) + segment + jpeg.substr(2);
}

}  // namespace corvelle::test
