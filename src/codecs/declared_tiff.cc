// The declared header of a TIFF file, read from its first directory by
// hand: the size tags, and for the facts of a picture page the few tags
// that tell how it was taken, copied with their values into a small Exif
// block of the file's byte order. The file itself is TIFF data, but its
// directories may lie anywhere in it (often after the pixels), so it is not
// handed on whole. Every count and offset is checked against the bytes that
// are there, and no more than a few kilobytes are read.
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "codecs/declared_parts.h"
#include "codecs/exif_tags.h"
#include "image/byte_reader.h"
#include "image/stream.h"

namespace corvelle {

namespace {

// The most entries of a directory read; real pictures have a few dozen.
constexpr std::uint64_t kMostEntries = 1024;
// The longest value copied into the Exif block (a camera's make, a date).
constexpr std::uint64_t kLongestValue = 1024;

constexpr std::uint16_t kWidthTag = 256;
constexpr std::uint16_t kHeightTag = 257;
constexpr std::uint16_t kShortType = 3;
constexpr std::uint16_t kLongType = 4;
constexpr std::uint16_t kLong8Type = 16;
constexpr std::uint16_t kDirectoryType = 13;

// Where the facts of a picture page lie: the camera in the first directory,
// the settings and dates in the Exif directory, as libexif looks for them.
constexpr std::uint16_t kFirstDirectoryFacts[] = {kMakeTag, kModelTag};
constexpr std::uint16_t kExifDirectoryFacts[] = {kExposureTimeTag, kFNumberTag, kIsoTag,
                                                 kTakenTag,        kDigitisedTag, kFocalLengthTag};

// The byte order and kind of the file.
struct Layout {
  bool big_endian = false;
  bool big_tiff = false;
  std::size_t entry_size() const { return big_tiff ? 20 : 12; }
  std::size_t value_field() const { return big_tiff ? 8 : 4; }
  std::uint16_t Load16(const std::uint8_t* p) const { return big_endian ? LoadBe16(p) : LoadLe16(p); }
  std::uint32_t Load32(const std::uint8_t* p) const { return big_endian ? LoadBe32(p) : LoadLe32(p); }
  std::uint64_t Load64(const std::uint8_t* p) const {
    const std::uint64_t first = Load32(p);
    const std::uint64_t second = Load32(p + 4);
    return big_endian ? (first << 32) | second : (second << 32) | first;
  }
};

struct Entry {
  std::uint16_t tag = 0;
  std::uint16_t type = 0;
  std::uint64_t count = 0;
  std::vector<std::uint8_t> field;  // the value, or where it lies
};

// The entries of the directory at `offset` (from the file's start), as far
// as they are there.
std::vector<Entry> ReadDirectory(Stream& stream, std::int64_t start, std::uint64_t offset,
                                 const Layout& layout) {
  if (offset < 8 || offset > static_cast<std::uint64_t>(INT64_MAX / 4)) return {};
  const std::int64_t at = start + static_cast<std::int64_t>(offset);
  std::uint8_t head[8];
  const std::size_t count_size = layout.big_tiff ? 8 : 2;
  if (ReadUpTo(stream, at, head, count_size) < count_size) return {};
  const std::uint64_t count =
      std::min(layout.big_tiff ? layout.Load64(head) : layout.Load16(head), kMostEntries);
  const std::vector<std::uint8_t> bytes = ReadBytesAt(
      stream, at + static_cast<std::int64_t>(count_size), count * layout.entry_size());
  std::vector<Entry> entries;
  for (std::size_t i = 0; (i + 1) * layout.entry_size() <= bytes.size(); ++i) {
    const std::uint8_t* p = bytes.data() + i * layout.entry_size();
    Entry entry;
    entry.tag = layout.Load16(p);
    entry.type = layout.Load16(p + 2);
    entry.count = layout.big_tiff ? layout.Load64(p + 4) : layout.Load32(p + 4);
    const std::uint8_t* field = p + (layout.big_tiff ? 12 : 8);
    entry.field.assign(field, field + layout.value_field());
    entries.push_back(std::move(entry));
  }
  return entries;
}

const Entry* FindEntry(const std::vector<Entry>& entries, std::uint16_t tag) {
  for (const Entry& entry : entries)
    if (entry.tag == tag) return &entry;
  return nullptr;
}

// The one whole number that an entry holds in its value field.
std::optional<std::uint64_t> NumberOf(const Entry* entry, const Layout& layout) {
  if (!entry || entry->count != 1) return std::nullopt;
  switch (entry->type) {
    case kShortType:
      return layout.Load16(entry->field.data());
    case kLongType:
    case kDirectoryType:
      return layout.Load32(entry->field.data());
    case kLong8Type:
      if (layout.big_tiff) return layout.Load64(entry->field.data());
      break;
  }
  return std::nullopt;
}

// Bytes of one value of each classic TIFF type; 0 for a type it lacks.
std::uint64_t TypeSize(std::uint16_t type) {
  static constexpr std::uint8_t kSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
  return type < sizeof kSizes ? kSizes[type] : 0;
}

// An entry copied with its value bytes as the file stores them.
struct CopiedEntry {
  std::uint16_t tag;
  std::uint16_t type;
  std::uint32_t count;
  std::vector<std::uint8_t> value;
};

// The entries of `wanted` (in the order given, which is the tags' order)
// that `entries` holds, each with its value read from the file.
std::vector<CopiedEntry> CopyEntries(Stream& stream, std::int64_t start,
                                     const std::vector<Entry>& entries,
                                     std::span<const std::uint16_t> wanted, const Layout& layout) {
  std::vector<CopiedEntry> copied;
  for (const std::uint16_t tag : wanted) {
    const Entry* entry = FindEntry(entries, tag);
    if (!entry) continue;
    const std::uint64_t size = TypeSize(entry->type);
    if (size == 0 || entry->count == 0 || entry->count > kLongestValue / size) continue;
    const std::uint64_t bytes = entry->count * size;
    std::vector<std::uint8_t> value;
    if (bytes <= 4) {
      value.assign(entry->field.begin(), entry->field.begin() + static_cast<std::ptrdiff_t>(bytes));
    } else {
      const std::uint64_t offset = layout.Load32(entry->field.data());
      value = ReadBytesAt(stream, start + static_cast<std::int64_t>(offset), bytes);
      if (value.size() != bytes) continue;
    }
    copied.push_back({tag, entry->type, static_cast<std::uint32_t>(entry->count), std::move(value)});
  }
  return copied;
}

void Store16(std::vector<std::uint8_t>& out, std::uint16_t value, bool big_endian) {
  if (big_endian) {
    out.insert(out.end(), {std::uint8_t(value >> 8), std::uint8_t(value)});
  } else {
    out.insert(out.end(), {std::uint8_t(value), std::uint8_t(value >> 8)});
  }
}

void Store32(std::vector<std::uint8_t>& out, std::uint32_t value, bool big_endian) {
  if (big_endian) {
    Store16(out, std::uint16_t(value >> 16), true);
    Store16(out, std::uint16_t(value), true);
  } else {
    Store16(out, std::uint16_t(value), false);
    Store16(out, std::uint16_t(value >> 16), false);
  }
}

// TIFF data of two directories: the first holds `first` and, when `exif`
// is not empty, the Exif directory's place; the Exif directory holds
// `exif`. Values longer than four bytes follow both directories.
std::vector<std::uint8_t> WriteTiffData(const std::vector<CopiedEntry>& first,
                                        const std::vector<CopiedEntry>& exif, bool big_endian) {
  const std::size_t first_count = first.size() + (exif.empty() ? 0 : 1);
  const std::uint32_t first_at = 8;
  const std::uint32_t exif_at = first_at + 2 + 12 * static_cast<std::uint32_t>(first_count) + 4;
  std::uint32_t data_at = exif_at + (exif.empty() ? 0 : 2 + 12 * static_cast<std::uint32_t>(exif.size()) + 4);
  std::vector<std::uint8_t> out;
  std::vector<std::uint8_t> data;
  const auto write_entries = [&](const std::vector<CopiedEntry>& entries) {
    for (const CopiedEntry& entry : entries) {
      Store16(out, entry.tag, big_endian);
      Store16(out, entry.type, big_endian);
      Store32(out, entry.count, big_endian);
      if (entry.value.size() <= 4) {
        std::vector<std::uint8_t> field = entry.value;
        field.resize(4, 0);
        out.insert(out.end(), field.begin(), field.end());
      } else {
        Store32(out, data_at + static_cast<std::uint32_t>(data.size()), big_endian);
        data.insert(data.end(), entry.value.begin(), entry.value.end());
        if (data.size() % 2 != 0) data.push_back(0);  // values begin on a word
      }
    }
  };
  out.insert(out.end(), big_endian ? std::initializer_list<std::uint8_t>{'M', 'M', 0, 42}
                                   : std::initializer_list<std::uint8_t>{'I', 'I', 42, 0});
  Store32(out, first_at, big_endian);
  Store16(out, static_cast<std::uint16_t>(first_count), big_endian);
  write_entries(first);
  if (!exif.empty()) {
    Store16(out, kExifDirectoryTag, big_endian);
    Store16(out, kExifLongType, big_endian);
    Store32(out, 1, big_endian);
    Store32(out, exif_at, big_endian);
  }
  Store32(out, 0, big_endian);  // no further directory
  if (!exif.empty()) {
    Store16(out, static_cast<std::uint16_t>(exif.size()), big_endian);
    write_entries(exif);
    Store32(out, 0, big_endian);
  }
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

}  // namespace

DeclaredHeader ReadTiffDeclaredHeader(Stream& stream, std::int64_t start) {
  std::uint8_t head[16];
  const std::size_t got = ReadUpTo(stream, start, head, sizeof head);
  if (got < 8) return {};
  Layout layout;
  layout.big_endian = head[0] == 'M';
  layout.big_tiff = layout.Load16(head + 2) == 43;
  std::uint64_t first_offset = 0;
  if (layout.big_tiff) {
    if (got < 16 || layout.Load16(head + 4) != 8) return {};
    first_offset = layout.Load64(head + 8);
  } else {
    first_offset = layout.Load32(head + 4);
  }
  const std::vector<Entry> first = ReadDirectory(stream, start, first_offset, layout);

  DeclaredHeader header;
  const std::optional<std::uint64_t> width = NumberOf(FindEntry(first, kWidthTag), layout);
  const std::optional<std::uint64_t> height = NumberOf(FindEntry(first, kHeightTag), layout);
  if (width && height && *width > 0 && *height > 0 && *width <= UINT32_MAX && *height <= UINT32_MAX) {
    header.width = static_cast<std::uint32_t>(*width);
    header.height = static_cast<std::uint32_t>(*height);
  }
  // The Exif reader takes classic TIFF data only.
  if (layout.big_tiff) return header;
  const std::vector<CopiedEntry> camera =
      CopyEntries(stream, start, first, kFirstDirectoryFacts, layout);
  std::vector<CopiedEntry> settings;
  if (const std::optional<std::uint64_t> exif_offset =
          NumberOf(FindEntry(first, kExifDirectoryTag), layout);
      exif_offset && *exif_offset != first_offset) {
    settings = CopyEntries(stream, start, ReadDirectory(stream, start, *exif_offset, layout),
                           kExifDirectoryFacts, layout);
  }
  if (camera.empty() && settings.empty()) return header;
  header.exif = ExifBlockOfTiffData(WriteTiffData(camera, settings, layout.big_endian));
  return header;
}

}  // namespace corvelle
