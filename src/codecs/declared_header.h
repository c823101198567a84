// What a picture file says of itself in its header, read without decoding
// and as far as the data goes: for pages that describe a picture, which
// show this also of a file that cannot be read or is damaged after its
// header. It promises nothing about reading the picture (that is
// Codec::ReadHeader's part). A JPEG gives its frame size and its Exif
// block, as the JPEG codec's header reading (libjpeg's own) read them; a
// BMP the size of its info header; a PNG the size of its IHDR chunk and an
// eXIf chunk before its image data; a GIF its screen's size (its first
// frame's extent where the screen has none); a WebP the size of its first
// chunk and its EXIF chunk; a HEIF (HEIC, AVIF) the size that its primary
// image's size property declares and the Exif item that describes it; a TIFF the
// size of its first page and the Exif facts of its directories. Files are
// told by their signature, and only their headers are read (a few
// kilobytes; a HEIF's metadata box, of at most a few megabytes), so no
// declared size makes it reserve memory.
#pragma once

#include <cstdint>
#include <vector>

namespace corvelle {

class Stream;

struct DeclaredHeader {
  // Both above 0, or 0 x 0 when the header declares no size or was damaged
  // (or cut) before it.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // The picture's Exif block, as codecs/exif_facts.h reads it; empty when
  // there is none.
  std::vector<std::uint8_t> exif;
};

// The header of the picture at the stream's position: a JPEG (0xFF 0xD8),
// a BMP ("BM"), the first bitmap of an OS/2 bitmap array ("BA"), a PNG, a
// GIF, a WebP, a TIFF or BigTIFF, or a HEIF by its file-type box; nothing
// for any other data. Never fails for what the stream holds; a stream that
// fails ends the data there, and what was read before is given.
DeclaredHeader ReadDeclaredHeader(Stream& stream);

}  // namespace corvelle
