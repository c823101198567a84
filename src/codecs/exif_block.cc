#include "codecs/exif_block.h"

#include <algorithm>
#include <cstring>

#include <libexif/exif-data.h>

namespace corvelle {

// libexif's data, made with the object that releases it.
struct ExifBlock::Loaded {
  Loaded() : data(exif_data_new()) {}
  ~Loaded() {
    if (data != nullptr) exif_data_unref(data);
  }
  Loaded(const Loaded&) = delete;
  Loaded& operator=(const Loaded&) = delete;

  ExifData* data;
};

namespace {

constexpr unsigned char kExifName[] = {'E', 'x', 'i', 'f', 0, 0};
// A segment's length is a 16-bit number.
constexpr std::size_t kLargestBlock = 0xFFFF;

// The entry for `tag` with at least one value of `format`, holding at
// least `value_size` bytes.
const ExifEntry* EntryOf(ExifData* data, std::uint16_t tag, ExifDirectories where,
                         ExifFormat format, std::size_t value_size) {
  const ExifTag exif_tag = static_cast<ExifTag>(tag);
  const ExifEntry* entry = where == ExifDirectories::kFirstImage
                               ? exif_content_get_entry(data->ifd[EXIF_IFD_0], exif_tag)
                               : exif_data_get_entry(data, exif_tag);
  if (entry == nullptr || entry->format != format || entry->components < 1 ||
      entry->data == nullptr || entry->size < value_size) {
    return nullptr;
  }
  return entry;
}

}  // namespace

ExifBlock::ExifBlock(std::span<const std::uint8_t> data) {
  // libexif would also search other JPEG data for a block: only a block of
  // a segment of our own counts.
  if (data.size() < sizeof kExifName || data.size() > kLargestBlock ||
      std::memcmp(data.data(), kExifName, sizeof kExifName) != 0) {
    return;
  }
  loaded_ = std::make_unique<Loaded>();
  ExifData* exif = loaded_->data;
  if (exif == nullptr) {
    loaded_.reset();
    return;
  }
  // Of libexif's default options only the dropping of unknown tags stays;
  // the one that fills in and corrects entries goes.
  exif_data_unset_option(exif, static_cast<ExifDataOption>(~EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS));
  exif_data_load_data(exif, data.data(), static_cast<unsigned int>(data.size()));
}

ExifBlock::~ExifBlock() = default;

std::optional<std::uint16_t> ExifBlock::Short(std::uint16_t tag, ExifDirectories where) const {
  if (!loaded_) return std::nullopt;
  const ExifEntry* entry = EntryOf(loaded_->data, tag, where, EXIF_FORMAT_SHORT, 2);
  if (entry == nullptr) return std::nullopt;
  return exif_get_short(entry->data, exif_data_get_byte_order(loaded_->data));
}

std::optional<std::uint32_t> ExifBlock::Long(std::uint16_t tag, ExifDirectories where) const {
  if (!loaded_) return std::nullopt;
  const ExifEntry* entry = EntryOf(loaded_->data, tag, where, EXIF_FORMAT_LONG, 4);
  if (entry == nullptr) return std::nullopt;
  return exif_get_long(entry->data, exif_data_get_byte_order(loaded_->data));
}

std::optional<ExifFraction> ExifBlock::Rational(std::uint16_t tag, ExifDirectories where) const {
  if (!loaded_) return std::nullopt;
  const ExifEntry* entry = EntryOf(loaded_->data, tag, where, EXIF_FORMAT_RATIONAL, 8);
  if (entry == nullptr) return std::nullopt;
  const ExifRational value = exif_get_rational(entry->data, exif_data_get_byte_order(loaded_->data));
  if (value.denominator == 0) return std::nullopt;
  return ExifFraction{value.numerator, value.denominator};
}

std::optional<std::string> ExifBlock::Ascii(std::uint16_t tag, ExifDirectories where) const {
  if (!loaded_) return std::nullopt;
  const ExifEntry* entry = EntryOf(loaded_->data, tag, where, EXIF_FORMAT_ASCII, 0);
  if (entry == nullptr) return std::nullopt;
  const std::size_t size = std::min<std::size_t>(entry->size, entry->components);
  return std::string(reinterpret_cast<const char*>(entry->data), size);
}

}  // namespace corvelle
