// The template expander with the album's tag handler, over a fixed small
// folder state: the input is the template, expanded once as a subfolder's
// index page and once as one of its picture pages (whose PICINFO reads a
// real JPEG with an Exif block).
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/album.h"
#include "app/album_tags.h"
#include "app/page_producer.h"
#include "codecs/codecs.h"
#include "fuzz_support.h"
#include "image/image.h"
#include "image/registry.h"
#include "platform/errors.h"

namespace {

using namespace corvelle;

// An APP1 segment: Make "Cam" in IFD0 and ISO 100 in the Exif IFD.
const std::string kExifSegment(
    "\xFF\xE1\x00\x40"
    "Exif\0\0"
    "II*\0\x08\0\0\0"
    "\x02\0"
    "\x0F\x01\x02\0\x04\0\0\0Cam\0"
    "\x69\x87\x04\0\x01\0\0\0\x26\0\0\0"
    "\0\0\0\0"
    "\x01\0"
    "\x27\x88\x03\0\x01\0\0\0\x64\0\0\0"
    "\0\0\0\0",
    66);

struct Fixture {
  AlbumSettings settings;
  FolderInfo folder;
  std::string template_path;

  Fixture() {
    const std::string root = fuzz::ScratchFolder() + "/Photos & Co";
    std::filesystem::create_directories(root + "/Sub");
    Image picture;
    picture.NewImage(8, 6, ImageFormat::kRgb24, nullptr, 96, 96);
    SaveImageFile(picture, root + "/Sub/x.jpg");
    picture.NewImage(5, 3, ImageFormat::kPalette8, nullptr, 96, 96);
    SaveImageFile(picture, root + "/Sub/<y>.bmp");
    // The Exif block goes right after the start-of-image marker.
    std::ifstream in(root + "/Sub/x.jpg", std::ios::binary);
    std::string jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    jpeg.insert(2, kExifSegment);
    fuzz::WriteBytes(root + "/Sub/x.jpg", reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size());

    template_path = fuzz::ScratchFolder() + "/page.tpl";
    settings = {root, template_path, template_path, "120", "90", "3", true};
    folder.path = root + "/Sub";
    folder.folders = {"a & b", "c#1?"};
    folder.pictures = {"x.jpg", "<y>.bmp"};
    folder.thumbs = {"x_thumb.jpg", "<y>_thumb.bmp"};
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static ImageLayer layer;
  static const Fixture fixture;
  fuzz::WriteBytes(fixture.template_path, data, size);
  const AlbumPage pages[] = {
      {&fixture.folder, true, "", "#", "#"},
      {&fixture.folder, false, "x.jpg", "#", "<y>.html"},
  };
  PageProducer producer;
  producer.set_template_file(fixture.template_path);
  for (const AlbumPage& page : pages) {
    producer.set_tag_handler([&](PageProducer&, const std::string& tag,
                                 const std::vector<std::string>& params, std::string& replacement) {
      AnswerAlbumTag(fixture.settings, page, tag, params, replacement);
    });
    try {
      producer.ExpandTemplate();
    } catch (const Error&) {
      // "Line too long" is a result, not a finding.
    }
  }
  return 0;
}
