#include "codecs/exif_facts.h"

#include <algorithm>

#include "codecs/exif_tags.h"

namespace corvelle {

namespace {

constexpr ExifDirectories kAll = ExifDirectories::kAll;

// The text of an ASCII entry, cut at its first byte 0, control bytes made
// blanks, blanks trimmed; nothing when that leaves nothing.
std::optional<std::string> TextOf(const ExifBlock& exif, std::uint16_t tag) {
  std::optional<std::string> text = exif.Ascii(tag, kAll);
  if (!text) return std::nullopt;
  text->resize(std::min(text->size(), text->find('\0')));
  for (char& c : *text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = ' ';
  }
  const std::size_t first = text->find_first_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  return text->substr(first, text->find_last_not_of(' ') - first + 1);
}

// A date with no digit other than 0 ("0000:00:00 00:00:00", blanks) is how
// cameras write an unknown date.
std::optional<std::string> DateOf(const ExifBlock& exif, std::uint16_t tag) {
  std::optional<std::string> text = TextOf(exif, tag);
  if (text && text->find_first_of("123456789") == std::string::npos) return std::nullopt;
  return text;
}

// A zero states nothing.
std::optional<ExifFraction> NonZero(std::optional<ExifFraction> value) {
  if (value && value->numerator == 0) return std::nullopt;
  return value;
}

// ISO speeds come as SHORT or as LONG values.
std::optional<std::uint32_t> WholeNumberOf(const ExifBlock& exif, std::uint16_t tag) {
  if (const std::optional<std::uint16_t> value = exif.Short(tag, kAll)) return *value;
  return exif.Long(tag, kAll);
}

}  // namespace

ExifFacts ReadExifFacts(std::span<const std::uint8_t> block) {
  const ExifBlock exif(block);
  ExifFacts facts;
  facts.taken = DateOf(exif, kTakenTag);
  if (!facts.taken) facts.taken = DateOf(exif, kDigitisedTag);
  facts.make = TextOf(exif, kMakeTag);
  facts.model = TextOf(exif, kModelTag);
  facts.exposure_time = NonZero(exif.Rational(kExposureTimeTag, kAll));
  facts.f_number = NonZero(exif.Rational(kFNumberTag, kAll));
  facts.iso = WholeNumberOf(exif, kIsoTag);
  if (facts.iso == 0u) facts.iso.reset();
  facts.focal_length = NonZero(exif.Rational(kFocalLengthTag, kAll));
  return facts;
}

}  // namespace corvelle
