#include "thumbs/picture_maker.h"

#include <algorithm>
#include <memory>

#include "codecs/exif_date_block.h"
#include "codecs/exif_facts.h"
#include "codecs/jpeg_codec.h"
#include "image/errors.h"
#include "image/registry.h"
#include "image/save_replacing.h"
#include "platform/directory.h"

namespace corvelle {

// What Make does with a picture of known size and orientation.
struct PictureMaker::Plan {
  struct Thumbnail {
    const std::string* path;
    Framing framing;
    bool from_web_copy;
  };

  PictureSize upright;                  // the whole picture, as shown
  std::optional<PictureSize> web_copy;  // the web copy's size, as shown
  std::vector<Thumbnail> thumbnails;    // each 1x one, then its 2x one
};

namespace {

// Sides that JPEG files can have; larger boxes serve no page.
constexpr int kLargestSide = 65535;

bool SameSize(PictureSize a, PictureSize b) { return a.width == b.width && a.height == b.height; }

bool Covers(PictureSize size, PictureSize part) {
  return size.width >= part.width && size.height >= part.height;
}

const char* FitName(ThumbnailFit fit) { return fit == ThumbnailFit::kCrop ? "crop" : "box"; }

// Files are put in place whole and never written through a link. Like
// thumbnails, they are made anew whenever their record does not fit, so
// they are not flushed one by one.
constexpr ReplaceOptions kReplacing{.keep_read_only = true, .flush = false};

void CheckSize(int width, int height, const std::string& path) {
  if (width < 1 || height < 1 || width > kLargestSide || height > kLargestSide)
    throw ImageError("Invalid size of " + path);
}

// Every failure that can be told before the picture is read.
void CheckRequest(const PictureRequest& request) {
  const std::optional<FileIdentity> picture = IdentityOf(request.picture);
  const auto check_name = [&picture](const std::string& path) {
    const std::shared_ptr<const Codec> writer = CodecForFile(path);
    // Writing it would destroy the original.
    if (picture && picture == IdentityOf(path))
      throw ImageError("The file would replace its picture, " + path);
    return writer;
  };
  if (const std::optional<WebCopyRequest>& web_copy = request.web_copy) {
    if (dynamic_cast<const JpegCodec*>(check_name(web_copy->path).get()) == nullptr)
      throw ImageError("The web copy must be a JPEG file, " + web_copy->path);
    CheckSize(web_copy->longest_side, web_copy->longest_side, web_copy->path);
  }
  for (const ThumbnailRequest& thumbnail : request.thumbnails) {
    check_name(thumbnail.path);
    CheckSize(thumbnail.width, thumbnail.height, thumbnail.path);
    if (!thumbnail.path_2x.empty()) check_name(thumbnail.path_2x);
  }
}

}  // namespace

MadePicture PictureMaker::Make(const PictureRequest& request) {
  const std::shared_ptr<const Codec> reader = CodecForFile(request.picture);
  CheckRequest(request);

  const std::optional<ReadResult> facts =
      ReadOrSkip(*reader, request.picture, picture_,
                 [&](const ReadResult& facts) { return ReducedReadSize(request, facts); });
  if (!facts) return {};

  const Plan plan = PlanFor(request, *facts);
  MadePicture made;
  made.made = true;
  made.upright_size = plan.upright;
  made.taken = ReadExifFacts(facts->exif).taken;
  const Image* web_copy = nullptr;
  if (request.web_copy) {
    web_copy = &MakeWebCopy(*request.web_copy, plan, *facts, made);
    made.web_copy_size = *plan.web_copy;
  }
  for (const Plan::Thumbnail& thumbnail : plan.thumbnails)
    made.written[*thumbnail.path] =
        MakeThumbnail(*thumbnail.path, thumbnail.framing, thumbnail.from_web_copy, web_copy, *facts);
  return made;
}

PictureMaker::Plan PictureMaker::PlanFor(const PictureRequest& request,
                                         const ReadResult& facts) const {
  Plan plan;
  plan.upright = UprightSize(facts.size, facts.orientation);
  if (request.web_copy)
    plan.web_copy = LongestSideFitSize(plan.upright, request.web_copy->longest_side);
  // Taking a thumbnail from the web copy spares averaging the larger
  // picture again; it keeps the quality where the web copy covers twice the
  // thumbnail's scaled size, the margin that the reduced road keeps. An
  // exact thumbnail is scaled from the whole picture alone.
  const auto add = [&](const std::string& path, const Framing& framing) {
    const bool from_web_copy =
        plan.web_copy && !exact() &&
        (SameSize(*plan.web_copy, plan.upright) ||
         (framing.scaled &&
          Covers(*plan.web_copy, {2 * framing.scaled->width, 2 * framing.scaled->height})));
    plan.thumbnails.push_back({&path, framing, from_web_copy});
  };
  for (const ThumbnailRequest& thumbnail : request.thumbnails) {
    const Framing framing =
        FrameInBox(plan.upright, {thumbnail.width, thumbnail.height}, thumbnail.fit, enlarge());
    add(thumbnail.path, framing);
    if (!thumbnail.path_2x.empty()) add(thumbnail.path_2x, Doubled(framing, plan.upright));
  }
  return plan;
}

// The size to ask the reader for (in the stored orientation), which it
// covers twice: half the web copy, whose size libjpeg's scaled decoding
// already averages down to, and the scaled size of each thumbnail that is
// not taken from the web copy. The whole picture where the averaging
// stretch would not shrink it or a file shows it at its own size.
PictureSize PictureMaker::ReducedReadSize(const PictureRequest& request,
                                          const ReadResult& facts) const {
  if (ChooseStretchMode(facts.size.width, facts.size.height, facts.format) !=
      StretchMode::kHalftone) {
    return {};
  }
  const Plan plan = PlanFor(request, facts);
  PictureSize need;
  const auto cover = [&need](PictureSize size) {
    need = {std::max(need.width, size.width), std::max(need.height, size.height)};
  };
  if (plan.web_copy) {
    if (SameSize(*plan.web_copy, plan.upright)) return {};
    cover({(plan.web_copy->width + 1) / 2, (plan.web_copy->height + 1) / 2});
  }
  for (const Plan::Thumbnail& thumbnail : plan.thumbnails) {
    if (thumbnail.from_web_copy) continue;
    if (!thumbnail.framing.scaled) return {};
    cover(*thumbnail.framing.scaled);
  }
  return StoredSize(need, facts.orientation);
}

const Image& PictureMaker::MakeWebCopy(const WebCopyRequest& web_copy, const Plan& plan,
                                       const ReadResult& facts, MadePicture& made) {
  const std::optional<std::string>& taken = made.taken;
  const std::optional<PictureSize> size =
      SameSize(*plan.web_copy, plan.upright) ? std::nullopt : plan.web_copy;
  const Image* image = &ScaleUpright(resizer_, picture_, facts, size, web_scaled_, web_upright_);
  const JpegCodec writer({.quality = web_copy.quality, .exif = DateExifBlock(taken.value_or(""))});
  const ImageFormat format = WritableFormat(image->format(), writer);
  if (format != image->format()) {
    ComposeInBox(*image, *plan.web_copy, 0, 0, background_colour(), format, web_writable_);
    image = &web_writable_;
  }
  made.written[web_copy.path] = SaveReplacing(*image, writer, web_copy.path, kReplacing);
  return *image;
}

std::uint64_t PictureMaker::MakeThumbnail(const std::string& path, const Framing& framing,
                                 bool from_web_copy, const Image* web_copy,
                                 const ReadResult& facts) {
  const std::shared_ptr<const Codec> writer = CodecForFile(path);
  const Image* shown = nullptr;
  if (from_web_copy) {
    shown = web_copy;
    if (framing.scaled) {
      resizer_.SetSize(framing.scaled->width, framing.scaled->height);
      resizer_.ApplyOnDest(*web_copy, thumb_scaled_);
      shown = &thumb_scaled_;
    }
  } else {
    shown = &ScaleUpright(resizer_, picture_, facts, framing.scaled, thumb_scaled_, thumb_upright_);
  }
  ComposeInBox(*shown, framing.box, framing.left, framing.top, background_colour(),
               WritableFormat(shown->format(), *writer), thumbnail_);
  return SaveReplacing(thumbnail_, *writer, path, kReplacing);
}

std::vector<PlannedFile> PictureMaker::PlannedFiles(const PictureRequest& request) const {
  // Bumped whenever the same options come to give other pixels.
  constexpr int kWayOfMaking = 1;
  // What every file's pixels may depend on: the settings that decide the
  // read, and the sizes and fits of all files, which decide it too and
  // tell which thumbnails come from the web copy.
  std::string shared = ";exact=" + std::to_string(exact()) +
                       ";max=" + std::to_string(max_pixels()) +
                       ";enlarge=" + std::to_string(enlarge()) + ";files=";
  if (request.web_copy) shared += "web" + std::to_string(request.web_copy->longest_side) + ",";
  for (const ThumbnailRequest& thumbnail : request.thumbnails) {
    shared += std::to_string(thumbnail.width) + "x" + std::to_string(thumbnail.height) +
              FitName(thumbnail.fit) + (thumbnail.path_2x.empty() ? "," : "+2x,");
  }
  const std::string version = "v" + std::to_string(kWayOfMaking);

  std::vector<PlannedFile> files;
  if (request.web_copy) {
    files.push_back(
        {request.web_copy->path,
         version + ";web;quality=" + std::to_string(request.web_copy->quality) + shared});
  }
  for (const ThumbnailRequest& thumbnail : request.thumbnails) {
    const std::string own = version + ";thumbnail=" + std::to_string(thumbnail.width) + "x" +
                            std::to_string(thumbnail.height) + FitName(thumbnail.fit) +
                            ";background=" + std::to_string(background_colour());
    files.push_back({thumbnail.path, own + ";scale=1" + shared});
    if (!thumbnail.path_2x.empty()) files.push_back({thumbnail.path_2x, own + ";scale=2" + shared});
  }
  return files;
}

}  // namespace corvelle
