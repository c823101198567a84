// MakingSettings: what the thumbnail creator and the picture maker share of
// their configuration (how pictures are read: the pixel limit, whole or
// reduced; whether small pictures are enlarged; the background of a box;
// who is told of skipped pictures), and the one reading of a picture under
// it. Each of them adds what it makes of the picture.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "image/codec.h"
#include "image/image.h"

namespace corvelle {

// Told each picture that is passed over because it cannot be read, with the
// reason (the reader's message).
using PictureSkipEvent =
    std::function<void(const std::string& file_name, const std::string& reason)>;

// Told once for a picture that the reader read past damage (a JPEG file
// cut short or with corrupt data), with the reader's warnings joined by
// "; ": what is made of it shows what could be read.
using PictureWarningEvent =
    std::function<void(const std::string& file_name, const std::string& warning)>;

class MakingSettings {
 public:
  // Also scale up pictures smaller than the box (on both sides for the box
  // rule; see thumbs/fitting.h); off unless set.
  bool enlarge() const { return enlarge_; }
  void set_enlarge(bool enlarge) { enlarge_ = enlarge; }
  // Read every picture whole, as the scaling was before pictures could be
  // read reduced; off unless set.
  bool exact() const { return exact_; }
  void set_exact(bool exact) { exact_ = exact; }
  // Pictures that declare more pixels are not read (see ReadOptions) and
  // are skipped; kDefaultMaxPixels unless set.
  std::int64_t max_pixels() const { return max_pixels_; }
  void set_max_pixels(std::int64_t max_pixels) { max_pixels_ = max_pixels; }
  // Fills the box around the picture; white unless set.
  ColourRGB background_colour() const { return background_colour_; }
  void set_background_colour(ColourRGB colour) { background_colour_ = colour; }
  // Told each picture that cannot be read; none unless set.
  void set_on_skip(PictureSkipEvent handler) { on_skip_ = std::move(handler); }
  // Told the reader's warnings of a picture read past damage; none unless
  // set.
  void set_on_warning(PictureWarningEvent handler) { on_warning_ = std::move(handler); }

 protected:
  ~MakingSettings() = default;

  // Reads `picture` with `reader` into `image`, refusing more than
  // max_pixels() and, unless exact(), reduced as `reduced_size` answers
  // (see ReadOptions::target_size; empty: whole). Nothing when reading
  // fails in any way (a damaged file, one above the limit, one that cannot
  // be opened): the skip handler is then told the reader's message. The
  // warnings of a picture read past damage go to the warning handler.
  std::optional<ReadResult> ReadOrSkip(
      const Codec& reader, const std::string& picture, Image& image,
      std::function<PictureSize(const ReadResult&)> reduced_size) const;

 private:
  bool enlarge_ = false;
  bool exact_ = false;
  std::int64_t max_pixels_ = kDefaultMaxPixels;
  ColourRGB background_colour_ = 0xFFFFFF;
  PictureSkipEvent on_skip_;
  PictureWarningEvent on_warning_;
};

}  // namespace corvelle
