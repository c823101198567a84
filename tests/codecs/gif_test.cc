// The GIF codec: the first frame composited on the logical screen (files
// made here with giflib's own encoder), transparency and uncovered screen
// on the background, interlaced frames, the header alone, damaged and
// hostile files, and the refusal to write.
#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codecs/gif_codec.h"
#include "image/registry.h"
#include "image/stream.h"
#include "support/error_of.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace corvelle {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::ErrorOf;

// Passed as ReadOptions::background and chosen to differ from every palette colour, so screen left
// uncovered or made transparent can be told apart from drawn pixels.
constexpr ColourRGB kBackground = 0x112233;

// With its defaults, describes a 4 x 3 screen covered by one frame of the same size, with a
// four-colour global table and no transparent index.
struct GifSpec {
  int screen_width = 4;
  int screen_height = 3;
  std::vector<ColourRGB> colours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  int left = 0;
  int top = 0;
  int width = 4;
  int height = 3;
  bool interlaced = false;
  // Stays -1 for no graphics control block; any index from 0 up writes one before each frame.
  int transparent = -1;
  // Indices of the frame, top row first, as the picture shows them (the
  // encoder gets the rows in interlaced order where asked).
  Bytes pixels;
  // Every frame after the first is written all index 0 (red by default), so a reader that showed a
  // later frame would fail the colour checks.
  int frames = 1;
};

// Output callback for giflib: appends each chunk to the Bytes vector held in UserData and returns
// the full length, so giflib sees every write succeed.
int Append(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

Bytes WriteGif(const GifSpec& spec) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, Append, &error);
  // Asks giflib to write the GIF89 version.
  EGifSetGifVersion(gif, true);
  // Grows bits until the table reaches a power of two at least as large as the colour list: 4
  // colours give 2 bits, 3 colours also give 2 (the spare entry stays zero), 256 give 8.
  int bits = 1;
  while ((1 << bits) < static_cast<int>(spec.colours.size())) ++bits;
  std::vector<GifColorType> colours(std::size_t{1} << bits);
  for (std::size_t i = 0; i < spec.colours.size(); ++i)
    colours[i] = {static_cast<GifByteType>(spec.colours[i] >> 16),
                  static_cast<GifByteType>(spec.colours[i] >> 8),
                  static_cast<GifByteType>(spec.colours[i])};
  // The map is released at the end, only after the file has been closed.
  ColorMapObject* map = GifMakeMapObject(1 << bits, colours.data());
  // The background index is 0 and the colour resolution is set to the table's bit count.
  EXPECT_EQ(EGifPutScreenDesc(gif, spec.screen_width, spec.screen_height, bits, 0, map), GIF_OK);
  for (int frame = 0; frame < spec.frames; ++frame) {
    if (spec.transparent >= 0) {
      GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 10, spec.transparent};
      GifByteType extension[4];
      const std::size_t size = EGifGCBToExtension(&control, extension);
      EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(size), extension);
    }
    // No local colour map, so every frame uses the global table.
    EXPECT_EQ(EGifPutImageDesc(gif, spec.left, spec.top, spec.width, spec.height, spec.interlaced,
                               nullptr),
              GIF_OK);
    // Rows are handed to EGifPutLine in this order. With interlacing there are four passes (start
    // 0 step 8, start 4 step 8, start 2 step 4, start 1 step 2); a height of 10 gives 0, 8, 4, 2,
    // 6, 1, 3, 5, 7, 9.
    std::vector<int> order;
    if (spec.interlaced) {
      for (int start : {0, 4, 2, 1}) {
        const int step = start == 0 ? 8 : start == 4 ? 8 : start == 2 ? 4 : 2;
        for (int y = start; y < spec.height; y += step) order.push_back(y);
      }
    } else {
      for (int y = 0; y < spec.height; ++y) order.push_back(y);
    }
    for (int y : order) {
      // Each row is taken from pixels by its y, not by its place in the order, because pixels
      // holds rows as displayed.
      Bytes row(spec.pixels.begin() + y * spec.width, spec.pixels.begin() + (y + 1) * spec.width);
      if (frame > 0)
        for (auto& index : row) index = 0;
      EXPECT_EQ(EGifPutLine(gif, row.data(), spec.width), GIF_OK);
    }
  }
  // Closing writes the trailer, so the bytes are whole only after this call.
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

// One read case: the spec, the format the reader should choose, the expected screen colours and
// whether transparency is reported.
struct ReadCase {
  std::string name;
  GifSpec spec;
  ImageFormat format;
  std::vector<ColourRGB> colours;  // the screen, top row first
  bool transparent;
};

std::vector<ReadCase> ReadCases() {
  constexpr ColourRGB R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF, K = kBackground;
  std::vector<ReadCase> cases;
  GifSpec plain;
  plain.pixels = {0, 1, 2, 3, 3, 2, 1, 0, 1, 1, 2, 2};
  // A second frame, all index 0, must not show.
  plain.frames = 2;
  cases.push_back({"whole screen", plain, ImageFormat::kPalette8,
                   {R, G, B, W, W, B, G, R, G, G, B, B}, false});
  GifSpec transparent = plain;
  transparent.transparent = 2;
  // Index 2 (blue) becomes the background. The image stays paletted and is reported as
  // transparent.
  cases.push_back({"transparent index", transparent, ImageFormat::kPalette8,
                   {R, G, K, W, W, K, G, R, G, G, K, K}, true});
  GifSpec inset;
  inset.left = 1;
  inset.top = 1;
  inset.width = 2;
  inset.height = 2;
  inset.pixels = {0, 1, 2, 3};
  // The 2 x 2 frame at (1,1) leaves a border of background, which counts as transparent even with
  // no transparent index.
  cases.push_back({"frame inside the screen", inset, ImageFormat::kPalette8,
                   {K, K, K, K, K, R, G, K, K, B, W, K}, true});
  GifSpec outside = inset;
  outside.left = 3;  // reaches one column past the screen
  // Column 3 gets the frame's first column (R over B). Its second column would fall at x 4,
  // outside the screen, and is dropped.
  cases.push_back({"frame past the screen", outside, ImageFormat::kPalette8,
                   {K, K, K, K, K, K, K, R, K, K, K, B}, true});
  GifSpec full_table = inset;
  full_table.colours.assign(256, 0x808080);
  full_table.colours[0] = R;
  full_table.colours[255] = G;
  full_table.pixels = {0, 255, 255, 0};
  // The table fills all 256 entries, leaving no free entry for the background, so the reader must
  // give Rgb24. The pixels 0, 255, 255, 0 show as R, G / G, R.
  cases.push_back({"uncovered screen and no free entry", full_table, ImageFormat::kRgb24,
                   {K, K, K, K, K, R, G, K, K, G, R, K}, true});
  GifSpec interlaced;
  interlaced.screen_width = 2;
  interlaced.screen_height = 10;
  interlaced.width = 2;
  interlaced.height = 10;
  interlaced.interlaced = true;
  std::vector<ColourRGB> expected;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 2; ++x) {
      // (y + x) % 4 makes each row differ from its neighbours, so a row put in the wrong place
      // changes the colours.
      const int index = (y + x) % 4;
      interlaced.pixels.push_back(static_cast<std::uint8_t>(index));
      expected.push_back(std::vector<ColourRGB>{R, G, B, W}[static_cast<std::size_t>(index)]);
    }
  cases.push_back({"interlaced", interlaced, ImageFormat::kPalette8, expected, false});
  return cases;
}

TEST(GifCodec, ReadsTheFirstFrameOnItsScreen) {
  const GifCodec codec;
  for (const ReadCase& c : ReadCases()) {
    SCOPED_TRACE(c.name);
    MemoryStream stream(WriteGif(c.spec));
    ReadOptions options;
    options.background = kBackground;
    Image image;
    const ReadResult facts = codec.ReadPicture(stream, image, options, {});
    ASSERT_EQ(image.width(), c.spec.screen_width);
    ASSERT_EQ(image.height(), c.spec.screen_height);
    EXPECT_EQ(image.format(), c.format);
    EXPECT_EQ(facts.format, c.format);
    EXPECT_EQ(facts.transparent, c.transparent);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        EXPECT_EQ(image.GetPixelColour(x, y),
                  c.colours[static_cast<std::size_t>(y * image.width() + x)])
            << x << "," << y;

    stream.SetPosition(0);
    // The header read from the rewound stream must agree with the full read, including the
    // transparency known before any pixels.
    const std::optional<ImageHeader> header = codec.ReadHeader(stream);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->width, c.spec.screen_width);
    EXPECT_EQ(header->height, c.spec.screen_height);
    EXPECT_EQ(header->format, c.format);
    EXPECT_TRUE(header->complete);
    // Told before the pixels: a transparent colour, or a screen that the
    // first frame leaves uncovered.
    EXPECT_EQ(header->transparent, c.transparent);
  }
}

// The plain Read keeps palette indices. The transparent index 0 stays 0 but its colour reads as
// white, and the palette keeps its four entries.
TEST(GifCodec, PlainReadKeepsTheIndicesAndPutsWhiteForTransparency) {
  GifSpec spec;
  spec.pixels = {0, 1, 2, 3, 3, 2, 1, 0, 1, 1, 2, 2};
  spec.transparent = 0;
  MemoryStream stream(WriteGif(spec));
  Image image;
  GifCodec().Read(stream, image, {});
  EXPECT_EQ(image.GetPixelIndex(1, 0), 1);
  EXPECT_EQ(image.GetPixelIndex(0, 0), 0);
  EXPECT_EQ(image.GetPixelColour(0, 0), 0xFFFFFFu);
  EXPECT_EQ(image.GetPixelColour(1, 0), 0x00FF00u);
  EXPECT_EQ(image.palette().count, 4);
}

TEST(GifCodec, RefusesDamagedAndHostileFiles) {
  const GifCodec codec;
  GifSpec spec;
  spec.screen_width = spec.width = 40;
  spec.screen_height = spec.height = 30;
  // i * 7 % 4 cycles through all four indices, so the pixel data does not compress to almost
  // nothing and a 60-byte cut falls inside it.
  for (int i = 0; i < 40 * 30; ++i) spec.pixels.push_back(static_cast<std::uint8_t>(i * 7 % 4));
  const Bytes good = WriteGif(spec);
  struct Case {
    std::string name;
    Bytes bytes;
    std::string error;
  } cases[] = {
      {"empty", {}, "Cannot read GIF file: the data ends early"},
      {"cut in the pixels", Bytes(good.begin(), good.begin() + 60),
       "Cannot read GIF file: the data ends early"},
      {"cut before the frame", Bytes(good.begin(), good.begin() + 25),
       "Cannot read GIF file: the data ends early"},
      {"not a GIF", Bytes{'X', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0},
       "Cannot read GIF file: Data is not in GIF format"},
      {"no frame", [] {
         // A screen descriptor with no table, followed straight by the trailer 0x3B: valid, but
         // with no frame.
         Bytes bytes = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B};
         return bytes;
       }(),
       "Cannot read GIF file: the file holds no picture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryStream stream(c.bytes);
    Image image;
    EXPECT_EQ(ErrorOf<GifError>([&] { codec.Read(stream, image, {}); }), c.error);
  }

  // A screen that declares a giant, refused from the screen descriptor.
  Bytes giant = {'G', 'I', 'F', '8', '9', 'a', 0xE8, 0xFD, 0xE8, 0xFD, 0, 0, 0};
  // The width and height bytes E8 FD are little-endian 0xFDE8, which is 65000. The error must come
  // from the descriptor alone, before any pixel memory is taken.
  MemoryStream stream(giant);
  Image image;
  EXPECT_EQ(ErrorOf<PictureTooLargeError>([&] { codec.Read(stream, image, {}); }),
            "Picture too large (65000 \u00D7 65000)");
  // A frame that declares one on a small screen.
  GifSpec large_frame;
  large_frame.pixels = {0};
  large_frame.width = 1;
  large_frame.height = 1;
  Bytes frame = WriteGif(large_frame);
  // The frame's width and height follow its ',' and position.
  const std::size_t descriptor = std::find(frame.begin() + 13 + 12, frame.end(), ',') - frame.begin();
  frame[descriptor + 5] = 0xE8;
  frame[descriptor + 6] = 0xFD;
  frame[descriptor + 7] = 0xE8;
  frame[descriptor + 8] = 0xFD;
  MemoryStream frame_stream(frame);
  EXPECT_EQ(ErrorOf<PictureTooLargeError>([&] { codec.Read(frame_stream, image, {}); }),
            "Picture too large (65000 \u00D7 65000)");

  // The header alone.
  MemoryStream cut(Bytes(good.begin(), good.begin() + 60));
  // A file cut inside the pixels still gives the declared header, but it is marked incomplete.
  const std::optional<ImageHeader> header = codec.ReadHeader(cut);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->width, 40);
  EXPECT_FALSE(header->complete);
  MemoryStream empty;
  EXPECT_FALSE(codec.ReadHeader(empty));
  MemoryStream whole(good);
  EXPECT_TRUE(codec.CanRead(whole));
  EXPECT_FALSE(codec.CanRead(empty));
}

// The refusal must come before any output: the stream stays empty, an existing file keeps its old
// content and no new file is created.
TEST(GifCodec, RefusesToWriteBeforeTouchingTheFile) {
  test::TempDir dir;
  Image image;
  image.NewImage(2, 2, ImageFormat::kPalette8, nullptr, 0, 0);
  MemoryStream stream;
  EXPECT_EQ(ErrorOf<GifError>([&] { GifCodec().Write(image, stream, {}); }),
            "Writing GIF files is not supported");
  EXPECT_TRUE(stream.Data().empty());
  test::WriteFile(dir / "keep.gif", "old");
  EXPECT_EQ(ErrorOf<ImageError>([&] { SaveImageFile(image, dir / "keep.gif"); }),
            "Writing GIF files is not supported");
  EXPECT_EQ(test::ReadFile(dir / "keep.gif"), "old");
  EXPECT_EQ(ErrorOf<ImageError>([&] { SaveImageFile(image, dir / "new.gif"); }),
            "Writing GIF files is not supported");
  EXPECT_FALSE(std::filesystem::exists(dir / "new.gif"));
}

}  // namespace
}  // namespace corvelle
