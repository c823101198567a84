// PictureMaker: makes every image file that a photo site shows of one
// picture, from a single reading of it:
//
// - a web copy: the picture turned upright as its Exif orientation says,
//   scaled so that its longer side is at most a given length (never
//   enlarged), written as a baseline JPEG file at a given quality that
//   carries the picture's Exif date and no other metadata;
// - thumbnails of a box of W x H pixels, each also at twice the size for
//   screens of twice the density, fitted into the box by the box rule (as
//   ThumbnailCreator fits them, centred on the background) or the crop rule
//   (covering the box, cut to its centre); see thumbs/fitting.h. Each is
//   written in the format of its file name's extension.
//
// The picture is read once. A picture read on the reduced road (not
// exact; a reader that offers smaller scales, see ThumbnailCreator) comes at
// the smallest scale that covers the web copy at its own size (its
// decoder's scaling already averages), and every thumbnail that is not
// taken from the web copy at twice its scaled size, as the creator reads
// it; every other picture is read whole. A thumbnail is taken from the web
// copy where the web copy covers twice its scaled size (the same margin),
// from the picture as read otherwise; the 2x one shows exactly what the 1x
// one shows. Shrinking averages (the creator's stretch), for 24-bit
// pictures of more than 1024 pixels; gray and palette pictures take the
// nearest pixel, as their classic thumbnails do. A file written as JPEG of
// a picture that is neither gray nor true colour is made true colour.
//
// With one box thumbnail, no 2x one and no web copy, the thumbnail is the
// one ThumbnailCreator::MakeThumbnail makes with the same settings, byte
// for byte; in exact mode every box thumbnail is, whatever else is made.
// (Where a side of the fitted picture rounds to 0, the creator stops with
// an error; the maker keeps that side at 1 pixel.)
//
// A maker keeps its working images from picture to picture, so their memory
// is taken once; it is used by one thread at a time (MakerShelf lends one
// to each task), and makers on different threads share nothing.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "image/codec.h"
#include "image/image.h"
#include "thumbs/fitting.h"
#include "thumbs/making_settings.h"
#include "thumbs/making_steps.h"
#include "thumbs/resize_transform.h"
#include "thumbs/shelf.h"

namespace corvelle {

// The longer side of a web copy unless another is asked for.
inline constexpr int kDefaultWebSize = 1600;

// Every member has a default, so that a request may name only what it sets.
struct WebCopyRequest {
  std::string path = {};  // a name that the registry gives the JPEG codec
  int longest_side = kDefaultWebSize;
  int quality = 85;  // as JpegOptions::quality
};

struct ThumbnailRequest {
  std::string path = {};     // the thumbnail of the box
  std::string path_2x = {};  // the one of twice the box; empty for none
  int width = 120;
  int height = 120;
  ThumbnailFit fit = ThumbnailFit::kBox;
};

// The files to make of one picture. Of two files of one name the later one
// is what stays.
struct PictureRequest {
  std::string picture = {};
  std::optional<WebCopyRequest> web_copy = {};
  std::vector<ThumbnailRequest> thumbnails = {};
};

// What pages need to know of a picture whose files were made.
struct MadePicture {
  // False when the picture could not be read: the skip handler was told and
  // nothing was written. The facts below are then empty.
  bool made = false;
  PictureSize upright_size;   // the whole picture, as it is shown
  PictureSize web_copy_size;  // 0 x 0 without a web copy
  // When it was taken, "YYYY:MM:DD HH:MM:SS" as its Exif block states it
  // (the original date, else the digitised one; see ExifFacts::taken). The
  // web copy carries it where it has that form (IsExifDate).
  std::optional<std::string> taken;
  // Each file written, by its path, with the ContentHash of its bytes.
  std::map<std::string, std::uint64_t> written = {};
};

// A file that a request makes, and the text that its record is compared
// with to tell whether a kept file still fits the options (see
// PictureMaker::PlannedFiles).
struct PlannedFile {
  std::string path;
  std::string shape_key;
};

class PictureMaker : public MakingSettings {
 public:
  PictureMaker() = default;
  PictureMaker(const PictureMaker&) = delete;
  PictureMaker& operator=(const PictureMaker&) = delete;

  // Enlarge, exact, the pixel limit, the background colour and the skip
  // handler are MakingSettings'; web copies are never enlarged.

  // Makes the files of `request`: the web copy first, then each thumbnail
  // and its 2x one, in the order given. Each file is put in place whole
  // (SaveReplacing: a new file renamed over the name, a link there
  // replaced, never followed); a file that cannot be written fails with
  // FileError `Cannot create file "NAME". REASON`, an existing one without
  // write permission included, and ends the call, leaving the files written
  // before it. Throws ImageError before anything is read or written when a
  // name has no registered format, the web copy's is not a JPEG name
  // ("The web copy must be a JPEG file, NAME"), a file would be the picture
  // itself ("The file would replace its picture, NAME"), or a side is not
  // from 1 to 65535 ("Invalid size of NAME"). A picture that cannot be read
  // is skipped (see MadePicture::made).
  MadePicture Make(const PictureRequest& request);

  // Every file that Make(request) writes, in its order, each with a key
  // that differs whenever anything that shapes that file does: its own
  // options, the settings above that bear on it, and the sizes and fits of
  // the request's other files, which decide the one read and whether a
  // thumbnail comes from the web copy. Names bear on no key, the web
  // copy's quality on no thumbnail's, the background on no web copy's.
  std::vector<PlannedFile> PlannedFiles(const PictureRequest& request) const;

 private:
  struct Plan;
  Plan PlanFor(const PictureRequest& request, const ReadResult& facts) const;
  PictureSize ReducedReadSize(const PictureRequest& request, const ReadResult& facts) const;
  // Each writes its file, and notes it in `made` or returns its ContentHash.
  const Image& MakeWebCopy(const WebCopyRequest& web_copy, const Plan& plan,
                           const ReadResult& facts, MadePicture& made);
  std::uint64_t MakeThumbnail(const std::string& path, const Framing& framing, bool from_web_copy,
                     const Image* web_copy, const ReadResult& facts);

  ResizeTransform resizer_;

  // The working images, kept so that their memory serves picture after
  // picture: the picture as read; the web copy scaled, turned and made
  // writable as JPEG; a thumbnail scaled, turned and composed.
  Image picture_;
  Image web_scaled_;
  Image web_upright_;
  Image web_writable_;
  Image thumb_scaled_;
  Image thumb_upright_;
  Image thumbnail_;
};

// Makers lent to one task at a time (see Shelf).
using MakerShelf = Shelf<PictureMaker>;

}  // namespace corvelle
