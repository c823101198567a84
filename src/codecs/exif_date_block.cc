#include "codecs/exif_date_block.h"

#include <cstddef>
#include <utility>

#include "codecs/exif_tags.h"

namespace corvelle {

namespace {

constexpr std::string_view kDatePattern = "0000:00:00 00:00:00";
// A date's value: its characters and the terminating zero.
constexpr std::uint32_t kDateBytes = kDatePattern.size() + 1;

// A directory of `entries` entries: their count, 12 bytes each, and the
// offset of the next directory.
constexpr std::uint32_t DirectoryBytes(std::uint32_t entries) { return 2 + 12 * entries + 4; }

// Where each part lies, counted from the TIFF header as Exif offsets are:
// the header, the two directories, then the two dates (every offset even,
// as TIFF asks).
constexpr std::uint32_t kFirstDirectory = 8;
constexpr std::uint32_t kExifDirectory = kFirstDirectory + DirectoryBytes(2);
constexpr std::uint32_t kDateTimeValue = kExifDirectory + DirectoryBytes(1);
constexpr std::uint32_t kDateTimeOriginalValue = kDateTimeValue + kDateBytes;

// Appends little-endian numbers and the directory entries made of them.
class LittleEndianBytes {
 public:
  void Text(std::string_view text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }
  void Byte(std::uint8_t value) { bytes_.push_back(value); }
  void Short(std::uint16_t value) {
    Byte(static_cast<std::uint8_t>(value));
    Byte(static_cast<std::uint8_t>(value >> 8));
  }
  void Long(std::uint32_t value) {
    Short(static_cast<std::uint16_t>(value));
    Short(static_cast<std::uint16_t>(value >> 16));
  }
  // One directory entry whose value (of `count` values of `type`) is, or
  // lies at, `value`.
  void Entry(std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
    Short(tag);
    Short(type);
    Long(count);
    Long(value);
  }
  std::vector<std::uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace

bool IsExifDate(std::string_view date) {
  if (date.size() != kDatePattern.size()) return false;
  for (std::size_t i = 0; i < date.size(); ++i) {
    const bool digit = date[i] >= '0' && date[i] <= '9';
    if (kDatePattern[i] == '0' ? !digit : date[i] != kDatePattern[i]) return false;
  }
  return true;
}

std::vector<std::uint8_t> DateExifBlock(std::string_view date) {
  if (!IsExifDate(date)) return {};
  LittleEndianBytes block;
  block.Text(std::string_view("Exif\0\0", 6));
  block.Text("II");
  block.Short(42);
  block.Long(kFirstDirectory);
  // Entries in the order of their tags, as TIFF asks.
  block.Short(2);
  block.Entry(kDateTimeTag, kExifAsciiType, kDateBytes, kDateTimeValue);
  block.Entry(kExifDirectoryTag, kExifLongType, 1, kExifDirectory);
  block.Long(0);  // no second image
  block.Short(1);
  block.Entry(kTakenTag, kExifAsciiType, kDateBytes, kDateTimeOriginalValue);
  block.Long(0);
  for (int i = 0; i < 2; ++i) {
    block.Text(date);
    block.Byte(0);
  }
  return block.Take();
}

}  // namespace corvelle
