#include "app/picture_facts.h"

#include <algorithm>

#include "codecs/exif_block.h"
#include "platform/file.h"

namespace corvelle {

namespace {

// Segments walked before the start of frame at most: real files have a
// handful, so a file of endless empty segments is not walked to its end.
constexpr int kMaxJpegSegments = 4096;

// The bytes of a picture, read at a position: a file or memory.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `size` bytes from `position`; fewer at the end or on a read error.
  virtual std::string ReadAt(std::uint64_t position, std::size_t size) = 0;
};

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  std::string ReadAt(std::uint64_t position, std::size_t size) override {
    if (position >= bytes_.size()) return {};
    return std::string(bytes_.substr(static_cast<std::size_t>(position), size));
  }

 private:
  std::string_view bytes_;
};

class FileSource : public ByteSource {
 public:
  explicit FileSource(const std::string& path) : file_(path, File::Mode::kRead) {}
  std::string ReadAt(std::uint64_t position, std::size_t size) override {
    std::string bytes(size, '\0');
    std::size_t count = 0;
    try {
      file_.Seek(static_cast<std::int64_t>(position));
      while (count < size) {
        std::size_t got = file_.Read(bytes.data() + count, size - count);
        if (got == 0) break;
        count += got;
      }
    } catch (const FileError&) {
      // What was read before the error is all there is.
    }
    bytes.resize(count);
    return bytes;
  }

 private:
  File file_;
};

unsigned Byte(const std::string& bytes, std::size_t i) { return static_cast<unsigned char>(bytes[i]); }

unsigned BigEndian16(const std::string& bytes, std::size_t i) {
  return Byte(bytes, i) << 8 | Byte(bytes, i + 1);
}

std::uint32_t LittleEndian32(const std::string& bytes, std::size_t i) {
  return Byte(bytes, i) | Byte(bytes, i + 1) << 8 | Byte(bytes, i + 2) << 16 |
         static_cast<std::uint32_t>(Byte(bytes, i + 3)) << 24;
}

void SetSize(PictureFacts& facts, std::int64_t width, std::int64_t height) {
  if (width <= 0 || height <= 0 || width > UINT32_MAX || height > UINT32_MAX) return;
  facts.width = static_cast<std::uint32_t>(width);
  facts.height = static_cast<std::uint32_t>(height);
}

// ---- Exif -------------------------------------------------------------------

// The text of an ASCII entry, cut at its first byte 0, control bytes made
// blanks, blanks trimmed; nothing when that leaves nothing.
std::optional<std::string> TextOf(const ExifEntry* entry) {
  if (entry == nullptr || entry->format != EXIF_FORMAT_ASCII || entry->data == nullptr)
    return std::nullopt;
  const std::size_t size = std::min<std::size_t>(entry->size, entry->components);
  std::string text(reinterpret_cast<const char*>(entry->data), size);
  text.resize(std::min(text.size(), text.find('\0')));
  for (char& c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = ' ';
  }
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::optional<ExifFraction> RationalOf(const ExifEntry* entry, ExifByteOrder order) {
  if (entry == nullptr || entry->format != EXIF_FORMAT_RATIONAL || entry->components < 1 ||
      entry->data == nullptr || entry->size < 8)
    return std::nullopt;
  const ::ExifRational value = exif_get_rational(entry->data, order);
  if (value.denominator == 0) return std::nullopt;
  return ExifFraction{value.numerator, value.denominator};
}

std::optional<std::uint32_t> WholeNumberOf(const ExifEntry* entry, ExifByteOrder order) {
  if (entry == nullptr || entry->components < 1 || entry->data == nullptr) return std::nullopt;
  if (entry->format == EXIF_FORMAT_SHORT && entry->size >= 2) return exif_get_short(entry->data, order);
  if (entry->format == EXIF_FORMAT_LONG && entry->size >= 4) return exif_get_long(entry->data, order);
  return std::nullopt;
}

// A date with no digit other than 0 ("0000:00:00 00:00:00", blanks) is how
// cameras write an unknown date.
std::optional<std::string> DateOf(const ExifEntry* entry) {
  std::optional<std::string> text = TextOf(entry);
  if (text && text->find_first_of("123456789") == std::string::npos) return std::nullopt;
  return text;
}

// `app1` is an APP1 segment's body, beginning "Exif\0\0".
void ReadExifFacts(const std::string& app1, PictureFacts& facts) {
  const ExifBlock data =
      LoadExifBlock(reinterpret_cast<const std::uint8_t*>(app1.data()), app1.size());
  if (!data) return;
  ExifData* d = data.get();
  const ExifByteOrder order = exif_data_get_byte_order(d);
  facts.taken = DateOf(exif_data_get_entry(d, EXIF_TAG_DATE_TIME_ORIGINAL));
  if (!facts.taken) facts.taken = DateOf(exif_data_get_entry(d, EXIF_TAG_DATE_TIME_DIGITIZED));
  facts.make = TextOf(exif_data_get_entry(d, EXIF_TAG_MAKE));
  facts.model = TextOf(exif_data_get_entry(d, EXIF_TAG_MODEL));
  facts.exposure_time = RationalOf(exif_data_get_entry(d, EXIF_TAG_EXPOSURE_TIME), order);
  facts.f_number = RationalOf(exif_data_get_entry(d, EXIF_TAG_FNUMBER), order);
  facts.iso = WholeNumberOf(exif_data_get_entry(d, EXIF_TAG_ISO_SPEED_RATINGS), order);
  facts.focal_length = RationalOf(exif_data_get_entry(d, EXIF_TAG_FOCAL_LENGTH), order);
  // A zero states nothing.
  if (facts.exposure_time && facts.exposure_time->numerator == 0) facts.exposure_time.reset();
  if (facts.f_number && facts.f_number->numerator == 0) facts.f_number.reset();
  if (facts.iso == 0u) facts.iso.reset();
  if (facts.focal_length && facts.focal_length->numerator == 0) facts.focal_length.reset();
}

// ---- Formats ----------------------------------------------------------------

bool IsStartOfFrame(unsigned marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Walks the segments after the start of image up to the start of frame,
// which gives the size (a height of 0, left to a later DNL segment, gives
// none); the first APP1 segment with an Exif header gives the rest.
void ReadJpegFacts(ByteSource& source, PictureFacts& facts) {
  std::uint64_t position = 2;
  bool exif_read = false;
  for (int i = 0; i < kMaxJpegSegments; ++i) {
    const std::string marker_bytes = source.ReadAt(position, 2);
    if (marker_bytes.size() < 2 || Byte(marker_bytes, 0) != 0xFF) return;
    const unsigned marker = Byte(marker_bytes, 1);
    if (marker == 0xFF) {  // a fill byte before a marker
      ++position;
      continue;
    }
    position += 2;
    if (marker == 0x01 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (marker == 0xD9 || marker == 0xDA) return;  // end of image, start of scan
    const std::string length_bytes = source.ReadAt(position, 2);
    if (length_bytes.size() < 2) return;
    const unsigned length = BigEndian16(length_bytes, 0);
    if (length < 2) return;
    const std::uint64_t body = position + 2;
    const std::size_t body_size = length - 2;
    if (IsStartOfFrame(marker)) {
      const std::string frame = source.ReadAt(body, 5);  // precision, height, width
      if (frame.size() == 5) SetSize(facts, BigEndian16(frame, 3), BigEndian16(frame, 1));
      return;
    }
    if (marker == 0xE1 && !exif_read) {
      const std::string app1 = source.ReadAt(body, body_size);
      if (app1.size() >= 6 && app1.compare(0, 6, std::string("Exif\0\0", 6)) == 0) {
        exif_read = true;
        ReadExifFacts(app1, facts);
      }
    }
    position = body + body_size;
  }
}

// The file header at `start` and the info header after it: an OS/2 1.x
// header holds 16-bit sizes, every other one 32-bit ones with a negative
// height for rows stored top-down.
void ReadBmpFacts(ByteSource& source, std::uint64_t start, PictureFacts& facts) {
  const std::string head = source.ReadAt(start, 26);
  if (head.size() < 18 || head.compare(0, 2, "BM") != 0) return;
  const std::uint32_t header_size = LittleEndian32(head, 14);
  if (header_size == 12 && head.size() >= 22) {
    SetSize(facts, Byte(head, 18) | Byte(head, 19) << 8, Byte(head, 20) | Byte(head, 21) << 8);
  } else if (header_size >= 16 && head.size() >= 26) {
    const std::int64_t height = static_cast<std::int32_t>(LittleEndian32(head, 22));
    SetSize(facts, static_cast<std::int32_t>(LittleEndian32(head, 18)), height < 0 ? -height : height);
  }
}

PictureFacts FactsFrom(ByteSource& source) {
  PictureFacts facts;
  const std::string signature = source.ReadAt(0, 2);
  if (signature == "\xFF\xD8") {
    ReadJpegFacts(source, facts);
  } else if (signature == "BM") {
    ReadBmpFacts(source, 0, facts);
  } else if (signature == "BA") {  // an OS/2 bitmap array: its first bitmap
    ReadBmpFacts(source, 14, facts);
  }
  return facts;
}

}  // namespace

PictureFacts ReadPictureFacts(const std::string& path) {
  try {
    FileSource source(path);
    return FactsFrom(source);
  } catch (const FileError&) {
    return {};
  }
}

PictureFacts PictureFactsOf(std::string_view bytes) {
  MemorySource source(bytes);
  return FactsFrom(source);
}

}  // namespace corvelle
