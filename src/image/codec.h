// Codec: reads one file format into an Image and writes an Image in it. A
// codec holds no picture and no state of a read or write, so one object
// serves any number of images; the format registry (image/registry.h) maps
// file-name extensions to codecs. The BMP and JPEG codecs are in src/codecs.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "image/image.h"
#include "image/orientation.h"
#include "image/progress.h"

namespace corvelle {

class Stream;

// The most pixels a picture may declare, unless a reader is told otherwise:
// 2^28, a picture of 16384 x 16384.
inline constexpr std::int64_t kDefaultMaxPixels = std::int64_t{1} << 28;

// Throws PictureTooLargeError "Picture too large (W × H)" when a picture of
// width x height pixels has more than `max_pixels`.
void CheckPixelLimit(std::int64_t width, std::int64_t height, std::int64_t max_pixels);

struct PictureSize {
  int width = 0;
  int height = 0;
};

// What a reader learns of a picture besides its pixels.
struct ReadResult {
  PictureSize size;                                 // the whole picture's, as its file declares it
  ImageFormat format = ImageFormat::kRgb24;          // of the image it is read into
  Orientation orientation = Orientation::kUpright;  // how it is shown
  // The image holds the picture at eighths/8 of its size, each side rounded
  // up: 8 for the whole picture. A reader that takes a smaller copy stored
  // in the file instead (a HEIF thumbnail) holds that copy at its own size,
  // with eighths below 8 (its scale in eighths, rounded up): the image's
  // size is then what tells how far it is reduced.
  int eighths = 8;
  // The picture's Exif block as its file stores it ("Exif", two zero bytes,
  // then TIFF data, as a JPEG's APP1 segment holds it), for the facts that
  // the codecs read from it; empty when there is none or the format keeps
  // none.
  std::vector<std::uint8_t> exif = {};
  bool transparent = false;  // the picture has transparent pixels, composed onto the background

  // What the decoder warned of while it read past damage (data cut short,
  // corrupt data), each text once: the picture was read, but parts of it
  // may be grey or wrong. Empty for a sound file.
  std::vector<std::string> warnings = {};
};

// How a picture is to be read.
struct ReadOptions {
  // A picture that declares more pixels (at least 1) is refused from its
  // header, before memory is reserved for it.
  std::int64_t max_pixels = kDefaultMaxPixels;
  // Asked once the header is read, with what it says; answers the size the
  // caller will shrink the picture to (in its stored orientation), or 0 x 0
  // when it needs the whole picture. A reader that can decode at a reduced
  // scale may then deliver a smaller image that still covers twice that
  // size (see ReadResult::eighths); the others ignore it. Empty: the
  // whole picture.
  std::function<PictureSize(const ReadResult&)> target_size;
  ColourRGB background = 0xFFFFFF;  // the colour that transparent pixels are composed onto
};

// What the header of a picture file tells, read without decoding pixels.
struct ImageHeader {
  int width = 0;
  int height = 0;
  // The pixel format that reading the file gives.
  ImageFormat format = ImageFormat::kRgb24;
  // Whether the stream holds all the data that the header announces, as far
  // as that can be told without decoding (a file cut short is not).
  bool complete = false;
  // Whether the header declares pixels that may be transparent (an alpha
  // channel, a transparent colour), which reading composes onto
  // ReadOptions::background. Declared, not found: the pixels may all turn
  // out opaque (ReadResult::transparent tells).
  bool transparent = false;
};

class Codec {
 public:
  virtual ~Codec() = default;

  // The name messages give the format ("TBitmapGraphic", "TJpegGraphic").
  virtual std::string Name() const = 0;

  // True when the data at the stream's position looks like this format (its
  // signature); the position is put back. Reading does not ask it first.
  virtual bool CanRead(Stream& stream) const = 0;

  // Reads the picture at the stream's position into `image`, replacing what
  // it held. Fails with the format's own error (and whatever the stream
  // throws); `image` then holds what the reader had made of it so far.
  // Progress goes to `progress` with `image` as sender.
  virtual void Read(Stream& stream, Image& image, const ProgressEvent& progress) const = 0;

  // Writes `image` at the stream's position. A failure leaves in the stream
  // whatever had been written. Progress as for Read.
  virtual void Write(const Image& image, Stream& stream, const ProgressEvent& progress) const = 0;
  // False for a format that is only read: its Write always fails with its
  // own ImageError before writing anything, and WriteFile then fails the
  // same way before it creates the file.
  virtual bool CanWrite() const { return true; }

  // Reads like Read, as `options` say, and returns the facts of the
  // picture. Fails as Read does, and with PictureTooLargeError. The base
  // reads with Read and checks the size afterwards; the BMP and JPEG codecs
  // check it from the header.
  virtual ReadResult ReadPicture(Stream& stream, Image& image, const ReadOptions& options,
                                   const ProgressEvent& progress) const;
  // The size and pixel format of the picture at the stream's position, from
  // its header alone. Nothing when the stream holds no picture of this
  // format, or one whose result cannot be told without reading it (the
  // default, for a format that does not say). The position is not kept.
  // Stream failures travel on.
  virtual std::optional<ImageHeader> ReadHeader(Stream& stream) const;

  // Multi-image streams. A format of one image per stream keeps the
  // defaults: ImageCount is 1 without reading, ReadFrame reads the one
  // image whatever the index, and Append fails with ImageError "The "
  // + Name() + " format does not support multiple images".
  virtual int ImageCount(Stream& stream) const;
  // Reads image `index` (from 1) of the stream into `image`. Returns how long
  // the image asks to be shown as a frame of an animation, in milliseconds,
  // when the format says so.
  virtual std::optional<std::uint32_t> ReadFrame(Stream& stream, int index, Image& image,
                                                 const ProgressEvent& progress) const;
  // Writes `image` as a further image of the stream.
  virtual void Append(const Image& image, Stream& stream, const ProgressEvent& progress) const;

  // Reads the file `file_name` with this codec (whatever its extension).
  // Fails with FileError `Cannot open file "NAME". REASON` or as Read does.
  void ReadFile(const std::string& file_name, Image& image,
                const ProgressEvent& progress = {}) const;
  // ReadPicture from the file `file_name`; fails as ReadFile does.
  ReadResult ReadPictureFile(const std::string& file_name, Image& image,
                               const ReadOptions& options,
                               const ProgressEvent& progress = {}) const;
  // Creates (or truncates) `file_name` and writes `image` into it. Fails
  // with FileError `Cannot create file "NAME". REASON` or as Write does; the
  // file then stays as far as it was written. A codec that cannot write
  // (CanWrite) fails with its own error before the file is created.
  void WriteFile(const Image& image, const std::string& file_name,
                 const ProgressEvent& progress = {}) const;
  // ReadHeader of the file `file_name`; nothing also when it cannot be
  // opened or read.
  std::optional<ImageHeader> ReadFileHeader(const std::string& file_name) const;
};

}  // namespace corvelle
