// The pieces of ReadDeclaredHeader (codecs/declared_header.h) that read a
// format's own structure: bounded reads from a stream that never fail, and
// the readers of the formats whose size lies deeper than a fixed offset
// (HEIF's boxes, TIFF's directories). Internal to the codecs library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "codecs/declared_header.h"

namespace corvelle {

class Stream;

// Up to `count` bytes from `offset` into `buffer`; fewer at the end of the
// data or where the stream fails. Never throws for what the stream holds.
std::size_t ReadUpTo(Stream& stream, std::int64_t offset, std::uint8_t* buffer, std::size_t count);

// The same into a vector of the bytes read.
std::vector<std::uint8_t> ReadBytesAt(Stream& stream, std::int64_t offset, std::size_t count);

// An Exif block ("Exif", two zero bytes, TIFF data) of TIFF data that a
// format stores in a chunk or item of its own, which some writers begin
// with the Exif name as well; empty when the data does not begin like TIFF
// data or the block would be longer than the Exif reader takes.
std::vector<std::uint8_t> ExifBlockOfTiffData(std::span<const std::uint8_t> data);

// The HEIF (HEIC, AVIF) file at `start`, whose file-type box the caller
// found: the size of its primary image as its image-size property declares
// it, and the Exif item that describes it.
DeclaredHeader ReadHeifDeclaredHeader(Stream& stream, std::int64_t start);

// The TIFF file at `start`, whose signature the caller found: the size of
// its first page and, of a classic (not Big) TIFF, the Exif facts of its
// first directory and its Exif directory, copied into a small Exif block.
DeclaredHeader ReadTiffDeclaredHeader(Stream& stream, std::int64_t start);

}  // namespace corvelle
