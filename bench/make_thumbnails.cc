// make_thumbnails: makes the thumbnail of every picture named on its command
// line, one after the other on one thread, with the picture maker that the
// album runs for each picture, asked for one box thumbnail alone (fitted on
// white, in the picture's own format or JPEG for a format that is only read,
// read reduced where the averaging stretch shrinks): byte for byte the
// thumbnail that the thumbnail creator makes with its defaults, where that
// one can write it. bench/format_peers.py times it where `corvelle-cli
// thumbs` does not take a format; it is a benchmark tool, not installed.
//
// Usage: make_thumbnails BOX OUTPUT_FOLDER PICTURE...
//        make_thumbnails --show-reads BOX PICTURE...
//
// --show-reads makes no thumbnails: it reads each picture as the creator
// would and prints one line per picture, "NAME: read W x H of W x H", the
// size of the image the reader delivered beside the picture's own, so that
// a reduced reading (a scaled decoding, a stored thumbnail, a reduction by
// whole blocks) shows.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "codecs/codecs.h"
#include "image/codec.h"
#include "image/image.h"
#include "image/registry.h"
#include "platform/paths.h"
#include "thumbs/fitting.h"
#include "thumbs/picture_maker.h"
#include "thumbs/resize_transform.h"
#include "thumbs/thumbnail_names.h"

namespace corvelle {
namespace {

int ParseBox(const char* text) {
  const int box = std::atoi(text);
  if (box <= 0) {
    std::fprintf(stderr, "make_thumbnails: the box must be a number above 0, not %s\n", text);
    std::exit(2);
  }
  return box;
}

// The size the creator asks a reader for: the fitted size in the stored
// orientation where the averaging stretch shrinks the picture, else the
// whole picture.
PictureSize ReducedReadSize(const ReadResult& facts, int box) {
  if (ChooseStretchMode(facts.size.width, facts.size.height, facts.format) !=
      StretchMode::kHalftone) {
    return {};
  }
  const std::optional<PictureSize> size =
      BoxFitSize(UprightSize(facts.size, facts.orientation), {box, box}, false);
  return size ? StoredSize(*size, facts.orientation) : PictureSize{};
}

int ShowReads(int box, const std::vector<std::string>& pictures) {
  Image image;
  for (const std::string& picture : pictures) {
    ReadOptions options;
    options.target_size = [box](const ReadResult& facts) { return ReducedReadSize(facts, box); };
    const ReadResult facts = CodecForFile(picture)->ReadPictureFile(picture, image, options);
    std::printf("%s: read %d x %d of %d x %d\n", FileNamePart(picture).c_str(), image.width(),
                image.height(), facts.size.width, facts.size.height);
  }
  return 0;
}

int MakeThumbnails(int box, const std::string& output_folder,
                   const std::vector<std::string>& pictures) {
  PictureMaker maker;
  int skipped = 0;
  maker.set_on_skip([&skipped](const std::string& picture, const std::string& reason) {
    std::fprintf(stderr, "make_thumbnails: %s skipped: %s\n", picture.c_str(), reason.c_str());
    ++skipped;
  });
  for (const std::string& picture : pictures) {
    const std::string thumbnail = JoinPath(output_folder, FileNamePart(ThumbnailName(picture)));
    maker.Make(
        {.picture = picture, .thumbnails = {{.path = thumbnail, .width = box, .height = box}}});
  }
  return skipped == 0 ? 0 : 1;
}

}  // namespace
}  // namespace corvelle

int main(int argc, char** argv) {
  corvelle::ImageLayer image_layer;
  std::vector<std::string> arguments(argv + 1, argv + argc);
  try {
    if (arguments.size() >= 2 && arguments[0] == "--show-reads") {
      return corvelle::ShowReads(corvelle::ParseBox(arguments[1].c_str()),
                                 {arguments.begin() + 2, arguments.end()});
    }
    if (arguments.size() < 2) {
      std::fprintf(stderr,
                   "usage: make_thumbnails BOX OUTPUT_FOLDER PICTURE...\n"
                   "       make_thumbnails --show-reads BOX PICTURE...\n");
      return 2;
    }
    return corvelle::MakeThumbnails(corvelle::ParseBox(arguments[0].c_str()), arguments[1],
                                    {arguments.begin() + 2, arguments.end()});
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_thumbnails: %s\n", error.what());
    return 1;
  }
}
