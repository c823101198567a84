// The declared header of a HEIF file, read from its boxes by hand: the
// metadata box ("meta") names the primary item ("pitm"), its properties
// ("iprp": "ipco" holds them, "ipma" tells which belong to which item) give
// its size ("ispe"), the item information ("iinf")
// names an Exif item, the references ("iref") tie it to the picture it
// describes, and the locations ("iloc") tell where its bytes lie. Nothing
// is decoded and nothing is taken on trust: every count and offset is
// checked against the bytes that are there.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "codecs/declared_parts.h"
#include "codecs/jpeg_codec.h"
#include "image/byte_reader.h"
#include "image/stream.h"

namespace corvelle {

namespace {

// The largest metadata box read into memory: far more than the item
// tables of a picture of hundreds of tiles take.
constexpr std::uint64_t kLargestMetaBox = std::uint64_t{4} << 20;
// The most top-level boxes passed over on the way to the metadata box.
constexpr int kMostTopLevelBoxes = 64;
// The most pieces (extents) that an Exif item may lie in.
constexpr std::uint32_t kMostExtents = 16;

using Bytes = std::span<const std::uint8_t>;

// One box inside a span of bytes: its four-letter type and its contents.
struct Box {
  std::uint8_t type[4] = {};
  Bytes contents;
  bool Is(const char* name) const { return std::memcmp(type, name, 4) == 0; }
};

// The boxes that one after the other fill `bytes`; a box that claims more
// than is left ends the list.
std::vector<Box> BoxesIn(Bytes bytes) {
  std::vector<Box> boxes;
  ByteReader reader(bytes);
  while (reader.remaining() >= 8) {
    const std::size_t begin = reader.position();
    std::uint64_t size = reader.ReadBe32();
    Box box;
    std::memcpy(box.type, reader.ReadBytes(4).data(), 4);
    if (size == 1) {
      const std::uint64_t high = reader.ReadBe32();
      size = (high << 32) | reader.ReadBe32();
    } else if (size == 0) {
      size = bytes.size() - begin;
    }
    const std::size_t header = reader.position() - begin;
    if (reader.ran_out() || size < header || size - header > reader.remaining()) break;
    box.contents = reader.ReadBytes(static_cast<std::size_t>(size - header));
    boxes.push_back(box);
  }
  return boxes;
}

const Box* Find(const std::vector<Box>& boxes, const char* type) {
  for (const Box& box : boxes)
    if (box.Is(type)) return &box;
  return nullptr;
}

// An unsigned number of `size` bytes (0, 4 or 8), most significant first.
std::uint64_t ReadSized(ByteReader& reader, unsigned size) {
  if (size == 4) return reader.ReadBe32();
  if (size == 8) {
    const std::uint64_t high = reader.ReadBe32();
    return (high << 32) | reader.ReadBe32();
  }
  return 0;
}

// An item number: 16 bits in the early versions of a box, 32 in the later.
std::uint32_t ReadItemId(ByteReader& reader, bool wide) {
  return wide ? reader.ReadBe32() : reader.ReadBe16();
}

struct MetaFacts {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The primary item's size as its image-size property declares it. Its
// rotation is not applied: writers disagree on whether that size is the
// coded or the shown one (libheif's own files declare the shown one), and
// a JPEG's declared size is its stored one as well.
std::optional<MetaFacts> PrimarySize(const std::vector<Box>& meta, std::uint32_t primary) {
  const Box* properties = Find(meta, "iprp");
  if (!properties) return std::nullopt;
  const std::vector<Box> parts = BoxesIn(properties->contents);
  const Box* container = Find(parts, "ipco");
  if (!container) return std::nullopt;
  const std::vector<Box> listed = BoxesIn(container->contents);
  std::optional<MetaFacts> size;
  for (const Box& box : parts) {
    if (!box.Is("ipma")) continue;
    ByteReader reader(box.contents);
    const std::uint8_t version = reader.ReadU8();
    const std::uint32_t flags = (std::uint32_t{reader.ReadU8()} << 16) | reader.ReadBe16();
    const std::uint32_t entries = reader.ReadBe32();
    for (std::uint32_t e = 0; e < entries && !reader.ran_out(); ++e) {
      const std::uint32_t item = ReadItemId(reader, version >= 1);
      const std::uint8_t count = reader.ReadU8();
      for (std::uint8_t k = 0; k < count && !reader.ran_out(); ++k) {
        // The property's number from 1, after a bit that marks it essential.
        const std::uint32_t index = (flags & 1) != 0 ? (reader.ReadBe16() & 0x7FFFu)
                                                     : (reader.ReadU8() & 0x7Fu);
        if (item != primary || index == 0 || index > listed.size()) continue;
        const Box& property = listed[index - 1];
        ByteReader values(property.contents);
        if (property.Is("ispe") && !size) {
          values.Skip(4);  // version and flags
          const std::uint32_t width = values.ReadBe32();
          const std::uint32_t height = values.ReadBe32();
          if (!values.ran_out() && width > 0 && height > 0) size = MetaFacts{width, height};
        }
      }
    }
  }
  return size;
}

// The Exif items of the metadata box that describe `primary` (a "cdsc"
// reference from the item to it), in the order the item information lists
// them.
std::vector<std::uint32_t> ExifItemsOf(const std::vector<Box>& meta, std::uint32_t primary) {
  std::vector<std::uint32_t> exif;
  if (const Box* information = Find(meta, "iinf")) {
    ByteReader reader(information->contents);
    const std::uint8_t version = reader.ReadU8();
    reader.Skip(3);
    reader.Skip(version == 0 ? 2 : 4);  // the count, which the boxes tell as well
    if (reader.ran_out()) return {};
    for (const Box& entry : BoxesIn(information->contents.subspan(reader.position()))) {
      if (!entry.Is("infe")) continue;
      ByteReader values(entry.contents);
      const std::uint8_t entry_version = values.ReadU8();
      values.Skip(3);
      if (entry_version < 2) continue;
      const std::uint32_t id = ReadItemId(values, entry_version >= 3);
      values.Skip(2);  // protection
      const Bytes type = values.ReadBytes(4);
      if (!values.ran_out() && std::memcmp(type.data(), "Exif", 4) == 0) exif.push_back(id);
    }
  }
  const Box* references = Find(meta, "iref");
  if (!references) return {};
  ByteReader reader(references->contents);
  const bool wide = reader.ReadU8() >= 1;
  reader.Skip(3);
  if (reader.ran_out()) return {};
  std::vector<std::uint32_t> describing;
  for (const Box& reference : BoxesIn(references->contents.subspan(reader.position()))) {
    if (!reference.Is("cdsc")) continue;
    ByteReader values(reference.contents);
    const std::uint32_t from = ReadItemId(values, wide);
    const std::uint16_t count = values.ReadBe16();
    for (std::uint16_t k = 0; k < count && !values.ran_out(); ++k) {
      if (ReadItemId(values, wide) == primary && !values.ran_out() &&
          std::find(exif.begin(), exif.end(), from) != exif.end())
        describing.push_back(from);
    }
  }
  return describing;
}

// Where an item's bytes lie: pieces of the file (construction method 0) or
// of the metadata box's item data box "idat" (method 1).
struct ItemLocation {
  int method = 0;
  bool in_item_data = false;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> extents;  // offset, length
};

std::optional<ItemLocation> LocationOf(const std::vector<Box>& meta, std::uint32_t item) {
  const Box* locations = Find(meta, "iloc");
  if (!locations) return std::nullopt;
  ByteReader reader(locations->contents);
  const std::uint8_t version = reader.ReadU8();
  reader.Skip(3);
  const std::uint8_t sizes = reader.ReadU8();
  const std::uint8_t more_sizes = reader.ReadU8();
  const unsigned offset_size = sizes >> 4;
  const unsigned length_size = sizes & 0xF;
  const unsigned base_offset_size = more_sizes >> 4;
  const unsigned index_size = version >= 1 ? (more_sizes & 0xF) : 0;
  for (unsigned size : {offset_size, length_size, base_offset_size, index_size})
    if (size != 0 && size != 4 && size != 8) return std::nullopt;
  const std::uint32_t count = version < 2 ? reader.ReadBe16() : reader.ReadBe32();
  for (std::uint32_t i = 0; i < count && !reader.ran_out(); ++i) {
    ItemLocation location;
    const std::uint32_t id = ReadItemId(reader, version >= 2);
    if (version >= 1) location.method = reader.ReadBe16() & 0xF;
    location.in_item_data = location.method == 1;
    reader.ReadBe16();  // the data reference: 0, this file
    const std::uint64_t base = ReadSized(reader, base_offset_size);
    const std::uint16_t extents = reader.ReadBe16();
    for (std::uint16_t k = 0; k < extents && !reader.ran_out(); ++k) {
      ReadSized(reader, index_size);
      const std::uint64_t offset = ReadSized(reader, offset_size);
      const std::uint64_t length = ReadSized(reader, length_size);
      if (id == item) location.extents.emplace_back(base + offset, length);
    }
    if (reader.ran_out()) return std::nullopt;
    if (id == item) return location;
  }
  return std::nullopt;
}

// The Exif block of item `item`: its bytes begin with the offset of the
// TIFF data that follows (often after the Exif name).
std::vector<std::uint8_t> ExifOfItem(Stream& stream, std::int64_t start,
                                     const std::vector<Box>& meta, std::uint32_t item) {
  const std::optional<ItemLocation> location = LocationOf(meta, item);
  // Pieces of another item (method 2) are not followed.
  if (!location || location->method > 1 || location->extents.empty() ||
      location->extents.size() > kMostExtents)
    return {};
  constexpr std::uint64_t kLargest = 4 + kLargestExifBlock;
  std::vector<std::uint8_t> data;
  Bytes item_data;
  if (location->in_item_data) {
    const Box* box = Find(meta, "idat");
    if (!box) return {};
    item_data = box->contents;
  }
  for (const auto& [offset, length] : location->extents) {
    // A length of 0 runs to the end of the data (a single piece).
    if (length > kLargest - data.size()) return {};
    if (location->in_item_data) {
      if (offset > item_data.size()) return {};
      const Bytes piece = item_data.subspan(static_cast<std::size_t>(offset));
      const std::size_t take = length == 0 ? piece.size() : static_cast<std::size_t>(length);
      if (take > piece.size() || take > kLargest - data.size()) return {};
      data.insert(data.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(take));
    } else {
      if (length == 0 || offset > static_cast<std::uint64_t>(INT64_MAX / 2)) return {};
      const std::vector<std::uint8_t> piece =
          ReadBytesAt(stream, start + static_cast<std::int64_t>(offset), static_cast<std::size_t>(length));
      if (piece.size() != length) return {};
      data.insert(data.end(), piece.begin(), piece.end());
    }
  }
  if (data.size() < 4) return {};
  const std::uint32_t skip = LoadBe32(data.data());
  if (skip > data.size() - 4) return {};
  return ExifBlockOfTiffData(Bytes(data).subspan(4 + skip));
}

}  // namespace

DeclaredHeader ReadHeifDeclaredHeader(Stream& stream, std::int64_t start) {
  // The metadata box, among the top-level boxes read by their headers alone.
  std::int64_t at = start;
  std::vector<std::uint8_t> meta_bytes;
  for (int i = 0; i < kMostTopLevelBoxes; ++i) {
    std::uint8_t head[16];
    const std::size_t got = ReadUpTo(stream, at, head, sizeof head);
    if (got < 8) return {};
    std::uint64_t size = LoadBe32(head);
    std::uint64_t header = 8;
    if (size == 1) {
      if (got < 16) return {};
      size = (std::uint64_t{LoadBe32(head + 8)} << 32) | LoadBe32(head + 12);
      header = 16;
    }
    // A box of size 0 runs to the end of the file.
    if (size == 0) size = kLargestMetaBox + header + 1;
    if (size < header) return {};
    if (std::memcmp(head + 4, "meta", 4) == 0) {
      if (size - header > kLargestMetaBox) return {};
      meta_bytes = ReadBytesAt(stream, at + static_cast<std::int64_t>(header),
                               static_cast<std::size_t>(size - header));
      break;
    }
    if (size > static_cast<std::uint64_t>(INT64_MAX / 4)) return {};
    at += static_cast<std::int64_t>(size);
  }
  // A full box: version and flags, then the boxes.
  if (meta_bytes.size() < 4) return {};
  const std::vector<Box> meta = BoxesIn(Bytes(meta_bytes).subspan(4));

  const Box* primary_box = Find(meta, "pitm");
  if (!primary_box) return {};
  ByteReader reader(primary_box->contents);
  const std::uint8_t version = reader.ReadU8();
  reader.Skip(3);
  const std::uint32_t primary = ReadItemId(reader, version >= 1);
  if (reader.ran_out()) return {};

  DeclaredHeader header;
  if (const std::optional<MetaFacts> size = PrimarySize(meta, primary)) {
    header.width = size->width;
    header.height = size->height;
  }
  for (const std::uint32_t item : ExifItemsOf(meta, primary)) {
    header.exif = ExifOfItem(stream, start, meta, item);
    if (!header.exif.empty()) break;
  }
  return header;
}

}  // namespace corvelle
