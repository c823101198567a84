// GifCodec: reads GIF files through giflib; it does not write them.
//
// Reading gives the first frame composited on the logical screen: the
// frame's pixels where it lies, ReadOptions::background where it is
// transparent (its transparent colour index) and where it leaves the screen
// uncovered. The picture stays a Palette8 image of the frame's colour table
// with the background colour put in place of the transparent entry (or
// added after the table when the screen is uncovered and nothing is
// transparent); only a table of 256 colours that leaves no entry free for
// it gives an Rgb24 image. One header reading (up to the first frame's
// descriptor) is behind both the picture and the header alone.
#pragma once

#include <string>

#include "image/codec.h"
#include "image/errors.h"

namespace corvelle {

// A GIF file that cannot be read: "Cannot read GIF file: REASON", REASON
// giflib's own text ("Data is not in GIF format", ...) or "the data ends
// early"; and the refusal to write, "Writing GIF files is not supported".
// What the stream throws reaches the caller unchanged.
class GifError : public ImageError {
 public:
  using ImageError::ImageError;
};

class GifCodec : public Codec {
 public:
  std::string Name() const override { return "TGifGraphic"; }
  // True when "GIF87a" or "GIF89a" stands at the position, which is put back.
  bool CanRead(Stream& stream) const override;
  // ReadPicture with the default ReadOptions.
  void Read(Stream& stream, Image& image, const ProgressEvent& progress) const override;
  // Reads the first frame as the file comment says, refusing a screen or a
  // frame above options.max_pixels from its descriptor, before anything is
  // reserved for it. The facts tell whether any pixel was transparent.
  // Progress: 0, then by rows of the frame, then 100 (not after a failure).
  ReadResult ReadPicture(Stream& stream, Image& image, const ReadOptions& options,
                         const ProgressEvent& progress) const override;
  // The size and format that Read gives, from the records before the first
  // frame's pixels; `complete` when the stream ends with the trailer byte,
  // `transparent` when the first frame has a transparent colour or leaves
  // part of the screen uncovered.
  // Nothing for data that giflib refuses there.
  std::optional<ImageHeader> ReadHeader(Stream& stream) const override;
  // Always fails with GifError "Writing GIF files is not supported", before
  // anything is written.
  void Write(const Image& image, Stream& stream, const ProgressEvent& progress) const override;
  bool CanWrite() const override { return false; }
};

// Registers "GIF" ("GIF file") for a GifCodec.
void RegisterGifCodec();

}  // namespace corvelle
