// The PNG codec: every colour type and depth read to the expected pixels
// (files written here with libpng's own writer), transparency composed onto
// the background, the header alone, damaged and hostile files, and the
// round trip of every image format through its own writer.
#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codecs/png_codec.h"
#include "image/registry.h"
#include "image/stream.h"
#include "support/error_of.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace corvelle {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::ErrorOf;

// A PNG as libpng writes it: rows as PNG stores them (top row first,
// samples packed MSB first, 16-bit samples big-endian).
struct PngSpec {
  int width = 1;
  int height = 1;
  int colour_type = PNG_COLOR_TYPE_RGB;
  int bit_depth = 8;
  bool interlaced = false;
  std::vector<png_color> palette;
  Bytes palette_alpha;                // tRNS of a palette PNG
  std::optional<png_color_16> key;    // tRNS of a gray or RGB PNG
  std::optional<png_uint_32> dpm;     // pHYs, pixels per metre
  // One row per picture row, already packed at bit_depth, in plain top-to-bottom order even when
  // interlaced, because png_write_image below produces the Adam7 passes itself; WritePng passes
  // one pointer per entry, so there must be at least `height` rows.
  std::vector<Bytes> rows;
};

// libpng's write callback: the io pointer is the Bytes given to png_set_write_fn in WritePng, so
// every chunk libpng emits is appended to that vector in order.
void AppendBytes(png_structp png, png_bytep data, std::size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

Bytes WritePng(const PngSpec& spec) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports write errors by longjmp back to this point; the structs are freed and an empty
  // vector is returned, so the read that follows fails visibly while ADD_FAILURE has already
  // marked the test as failed.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    ADD_FAILURE() << "libpng could not write the test file";
    return {};
  }
  // No flush callback is given, since the output only grows in memory.
  png_set_write_fn(png, &out, AppendBytes, nullptr);
  png_set_IHDR(png, info, spec.width, spec.height, spec.bit_depth, spec.colour_type,
               spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // PLTE is written only when palette entries are given, so gray and RGB specs leave the palette
  // empty.
  if (!spec.palette.empty())
    png_set_PLTE(png, info, spec.palette.data(), static_cast<int>(spec.palette.size()));
  // Palette transparency: entry i gives the alpha of palette index i, and indices past the end of
  // this array stay fully opaque under PNG's rules.
  if (!spec.palette_alpha.empty())
    png_set_tRNS(png, info, spec.palette_alpha.data(), static_cast<int>(spec.palette_alpha.size()),
                 nullptr);
  if (spec.key) {
    // A local copy is made because png_set_tRNS takes a non-const pointer while `spec` is const.
    png_color_16 key = *spec.key;
    png_set_tRNS(png, info, nullptr, 0, &key);
  }
  // The same density goes on both axes, in pixels per metre.
  if (spec.dpm) png_set_pHYs(png, info, *spec.dpm, *spec.dpm, PNG_RESOLUTION_METER);
  // All header chunks (IHDR, PLTE, tRNS, pHYs) must be set before png_write_info emits them ahead
  // of the image data.
  png_write_info(png, info);
  std::vector<png_bytep> rows;
  // libpng takes non-const row pointers, hence the const_cast on the spec's rows.
  for (const Bytes& row : spec.rows) rows.push_back(const_cast<png_bytep>(row.data()));
  png_write_image(png, rows.data());
  // Writes the closing IEND chunk; no extra info struct is needed for it.
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// `colour` over `background` at `alpha`, rounded to the nearest.
ColourRGB Over(ColourRGB colour, int alpha, ColourRGB background) {
  // Per channel, (c·alpha + b·(255 − alpha)) / 255, rounded; e.g. blue 0x0000FF at alpha 128 over
  // 0x204060 gives red 32·127/255 ≈ 15.9 → 0x10, green ≈ 31.9 → 0x20, blue (255·128 + 96·127)/255
  // ≈ 175.8 → 0xB0, so 0x1020B0.
  ColourRGB result = 0;
  for (int shift : {16, 8, 0}) {
    const double c = (colour >> shift) & 0xFF;
    const double b = (background >> shift) & 0xFF;
    result |= static_cast<ColourRGB>(std::lround((c * alpha + b * (255 - alpha)) / 255.0)) << shift;
  }
  return result;
}

struct ReadCase {
  std::string name;
  PngSpec spec;
  // The format the codec is expected to choose for the read image, also checked in the ReadResult
  // and in the header alone.
  ImageFormat format;
  std::vector<ColourRGB> colours;  // the expected pixels, top row first
  // Whether the ReadResult reports transparency actually found in the pixels.
  bool transparent = false;
  std::vector<int> indices = {};   // for palette formats, when they are to be checked
};

// The background passed in ReadOptions; transparent pixels in the read cases are expected to be
// composed onto it.
constexpr ColourRGB kBackground = 0x204060;

PngSpec Spec(int width, int height, int colour_type, int depth, std::vector<Bytes> rows) {
  // All other fields keep their defaults: no palette, no tRNS, no pHYs, not interlaced.
  PngSpec spec;
  spec.width = width;
  spec.height = height;
  spec.colour_type = colour_type;
  spec.bit_depth = depth;
  spec.rows = std::move(rows);
  return spec;
}

PngSpec Interlaced(PngSpec spec) {
  spec.interlaced = true;
  return spec;
}

// A 9 x 9 picture (enough for all seven passes of interlacing) of RGB
// samples that differ per pixel.
PngSpec Rgb9(int channels) {
  // Every sample stays within a byte without wrapping: x·28 and y·28 reach at most 224, x·y·3
  // reaches 192 and the alpha (x+y)·15 reaches 240.
  PngSpec spec = Spec(9, 9, channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, 8, {});
  for (int y = 0; y < 9; ++y) {
    Bytes row;
    for (int x = 0; x < 9; ++x) {
      row.push_back(static_cast<std::uint8_t>(x * 28));
      row.push_back(static_cast<std::uint8_t>(y * 28));
      row.push_back(static_cast<std::uint8_t>(x * y * 3));
      // Alpha is 0 at pixel (0,0) and below 255 everywhere, so the RGBA picture is transparent
      // throughout.
      if (channels == 4) row.push_back(static_cast<std::uint8_t>((x + y) * 15));
    }
    spec.rows.push_back(row);
  }
  return spec;
}

std::vector<ColourRGB> Rgb9Colours(bool alpha) {
  std::vector<ColourRGB> colours;
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) {
      const ColourRGB colour = MakeColour(static_cast<std::uint8_t>(x * 28),
                                          static_cast<std::uint8_t>(y * 28),
                                          static_cast<std::uint8_t>(x * y * 3));
      // Mirrors Rgb9's samples; with alpha each pixel is expected as its colour composed over
      // kBackground, so pixel (0,0) comes out as the background itself.
      colours.push_back(alpha ? Over(colour, (x + y) * 15, kBackground) : colour);
    }
  return colours;
}

std::vector<ReadCase> ReadCases() {
  const std::vector<png_color> four = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}};
  std::vector<ReadCase> cases;
  // Row bytes 0xA5 0x80 unpack MSB first to 1,0,1,0,0,1,0,1 then 1,0; only ten pixels are used,
  // and index 1 reads as white.
  cases.push_back({"gray 1", Spec(10, 1, PNG_COLOR_TYPE_GRAY, 1, {{0xA5, 0x80}}),
                   ImageFormat::kMono1,
                   {0xFFFFFF, 0, 0xFFFFFF, 0, 0, 0xFFFFFF, 0, 0xFFFFFF, 0xFFFFFF, 0},
                   false, {1, 0, 1, 0, 0, 1, 0, 1, 1, 0}});
  // 0x1B unpacks to the 2-bit samples 0,1,2,3, which scale to gray 0x00, 0x55, 0xAA, 0xFF and to
  // 4-bit indices 0, 5, 10, 15.
  cases.push_back({"gray 2", Spec(4, 1, PNG_COLOR_TYPE_GRAY, 2, {{0x1B}}), ImageFormat::kGray4,
                   {0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF}, false, {0, 5, 10, 15}});
  // 0x0F 0x70 unpacks to the nibbles 0, 15, 7, and 7·17 = 0x77 gives the third gray.
  cases.push_back({"gray 4", Spec(3, 1, PNG_COLOR_TYPE_GRAY, 4, {{0x0F, 0x70}}),
                   ImageFormat::kGray4, {0x000000, 0xFFFFFF, 0x777777}, false, {0, 15, 7}});
  cases.push_back({"gray 8", Spec(2, 2, PNG_COLOR_TYPE_GRAY, 8, {{0, 200}, {17, 255}}),
                   ImageFormat::kGray8, {0x000000, 0xC8C8C8, 0x111111, 0xFFFFFF}, false,
                   {0, 200, 17, 255}});
  // 16-bit samples come back through their high byte, for example 0x4040 → 0x40; indices are not
  // checked here.
  cases.push_back({"gray 16", Spec(3, 1, PNG_COLOR_TYPE_GRAY, 16, {{0, 0, 0x40, 0x40, 0xFF, 0xFF}}),
                   ImageFormat::kGray8, {0x000000, 0x404040, 0xFFFFFF}});
  {
    // 0x40 gives the 1-bit indices 0, 1, 0; a two-colour palette is read as kMono1 and keeps its
    // own colours.
    PngSpec spec = Spec(3, 1, PNG_COLOR_TYPE_PALETTE, 1, {{0x40}});
    spec.palette = {{9, 8, 7}, {200, 100, 50}};
    cases.push_back({"palette 1", spec, ImageFormat::kMono1, {0x090807, 0xC86432, 0x090807}, false,
                     {0, 1, 0}});
  }
  {
    // 0x1B 0xC0 unpacks to the 2-bit indices 0, 1, 2, 3, 3.
    PngSpec spec = Spec(5, 1, PNG_COLOR_TYPE_PALETTE, 2, {{0x1B, 0xC0}});
    spec.palette = four;
    cases.push_back({"palette 2", spec, ImageFormat::kPalette4,
                     {0xFF0000, 0x00FF00, 0x0000FF, 0x0A141E, 0x0A141E}, false, {0, 1, 2, 3, 3}});
    cases.push_back({"palette 2 interlaced", Interlaced(spec), ImageFormat::kPalette4,
                     {0xFF0000, 0x00FF00, 0x0000FF, 0x0A141E, 0x0A141E}, false, {0, 1, 2, 3, 3}});
  }
  {
    // 0x31 0x20 unpacks to the 4-bit indices 3, 1, 2, with the final nibble unused.
    PngSpec spec = Spec(3, 1, PNG_COLOR_TYPE_PALETTE, 4, {{0x31, 0x20}});
    spec.palette = four;
    cases.push_back({"palette 4", spec, ImageFormat::kPalette4, {0x0A141E, 0x00FF00, 0x0000FF},
                     false, {3, 1, 2}});
  }
  {
    PngSpec spec = Spec(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {{2, 0}});
    spec.palette = four;
    cases.push_back({"palette 8", spec, ImageFormat::kPalette8, {0x0000FF, 0xFF0000}, false, {2, 0}});
    // Transparency entries that keep everything opaque change nothing.
    spec.palette_alpha = {255, 255};
    cases.push_back({"palette 8, opaque tRNS", spec, ImageFormat::kPalette8,
                     {0x0000FF, 0xFF0000}, false, {2, 0}});
    // Index 0 is fully transparent, index 1 opaque and index 2 at 128, so the pixels 2, 0 come out
    // as blue half over the background and then the background itself; the picture turns into
    // kRgb24.
    spec.palette_alpha = {0, 255, 128};
    cases.push_back({"palette 8 with tRNS", spec, ImageFormat::kRgb24,
                     {Over(0x0000FF, 128, kBackground), kBackground}, true});
  }
  {
    PngSpec spec = Spec(3, 1, PNG_COLOR_TYPE_GRAY, 8, {{5, 6, 7}});
    // png_color_16 holds index, red, green, blue, gray, so the key is gray 6 and only the middle
    // pixel becomes the background.
    spec.key = png_color_16{0, 0, 0, 0, 6};
    cases.push_back({"gray 8 with key", spec, ImageFormat::kRgb24,
                     {0x050505, kBackground, 0x070707}, true});
  }
  // The first pixel is opaque (alpha 255); the second is gray 200 at alpha 64.
  cases.push_back({"gray alpha 8", Spec(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {{100, 255, 200, 64}}),
                   ImageFormat::kRgb24, {0x646464, Over(0xC8C8C8, 64, kBackground)}, true});
  // Alpha 0x0000 hides the gray entirely, leaving only the background.
  cases.push_back({"gray alpha 16",
                   Spec(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 16, {{0x80, 0x80, 0x00, 0x00}}),
                   ImageFormat::kRgb24, {kBackground}, true});
  cases.push_back({"rgb 8", Rgb9(3), ImageFormat::kRgb24, Rgb9Colours(false)});
  cases.push_back({"rgb 8 interlaced", Interlaced(Rgb9(3)), ImageFormat::kRgb24,
                   Rgb9Colours(false)});
  // Each 16-bit sample pair is reduced to its high byte: 0x1212, 0x3434, 0x5656 → 0x123456.
  cases.push_back({"rgb 16", Spec(2, 1, PNG_COLOR_TYPE_RGB, 16,
                                  {{0x12, 0x12, 0x34, 0x34, 0x56, 0x56, 0xFF, 0xFF, 0, 0, 0x80, 0x80}}),
                   ImageFormat::kRgb24, {0x123456, 0xFF0080}});
  {
    PngSpec spec = Spec(2, 1, PNG_COLOR_TYPE_RGB, 8, {{1, 2, 3, 4, 5, 6}});
    // The key is red 4, green 5, blue 6, which matches only the second pixel.
    spec.key = png_color_16{0, 4, 5, 6, 0};
    cases.push_back({"rgb 8 with key", spec, ImageFormat::kRgb24, {0x010203, kBackground}, true});
  }
  cases.push_back({"rgba 8", Rgb9(4), ImageFormat::kRgb24, Rgb9Colours(true), true});
  cases.push_back({"rgba 8 interlaced", Interlaced(Rgb9(4)), ImageFormat::kRgb24,
                   Rgb9Colours(true), true});
  // An alpha channel that is opaque everywhere is not reported as transparent after the read,
  // though the header still declares it.
  cases.push_back({"rgba 8 opaque", Spec(1, 1, PNG_COLOR_TYPE_RGBA, 8, {{1, 2, 3, 255}}),
                   ImageFormat::kRgb24, {0x010203}, false});
  // The 16-bit samples 0xFFFF, 0x0000, 0x1010 and alpha 0x9999 are taken through their high bytes:
  // 0xFF0010 at alpha 0x99.
  cases.push_back({"rgba 16",
                   Spec(1, 1, PNG_COLOR_TYPE_RGBA, 16,
                        {{0xFF, 0xFF, 0, 0, 0x10, 0x10, 0x99, 0x99}}),
                   ImageFormat::kRgb24, {Over(0xFF0010, 0x99, kBackground)}, true});
  return cases;
}

TEST(PngCodec, ReadsEveryColourTypeAndDepth) {
  const PngCodec codec;
  for (const ReadCase& c : ReadCases()) {
    SCOPED_TRACE(c.name);
    MemoryStream stream(WritePng(c.spec));
    ReadOptions options;
    options.background = kBackground;
    Image image;
    const ReadResult facts = codec.ReadPicture(stream, image, options, {});
    ASSERT_EQ(image.width(), c.spec.width);
    ASSERT_EQ(image.height(), c.spec.height);
    EXPECT_EQ(image.format(), c.format);
    EXPECT_EQ(facts.format, c.format);
    EXPECT_EQ(facts.size.width, c.spec.width);
    EXPECT_EQ(facts.transparent, c.transparent);
    // The expected colours are in row-major order, so index i maps to x = i mod width and y = i
    // div width.
    for (int i = 0; i < static_cast<int>(c.colours.size()); ++i) {
      const int x = i % c.spec.width;
      const int y = i / c.spec.width;
      EXPECT_EQ(image.GetPixelColour(x, y), c.colours[static_cast<std::size_t>(i)])
          << "pixel " << x << "," << y;
      if (!c.indices.empty()) {
        EXPECT_EQ(image.GetPixelIndex(x, y), c.indices[static_cast<std::size_t>(i)]);
      }
    }

    // The header alone tells the same.
    stream.SetPosition(0);
    // ReadHeader starts from the current position, which is why the stream was moved back to 0
    // just before.
    const std::optional<ImageHeader> header = codec.ReadHeader(stream);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->width, c.spec.width);
    EXPECT_EQ(header->height, c.spec.height);
    EXPECT_EQ(header->format, c.format);
    EXPECT_TRUE(header->complete);
    // Declared, not found: an alpha channel counts even where it is opaque.
    EXPECT_EQ(header->transparent, c.transparent || (c.spec.colour_type & PNG_COLOR_MASK_ALPHA) != 0);
  }
}

TEST(PngCodec, PlainReadComposesOntoWhiteAndKeepsTheResolution) {
  PngSpec spec = Spec(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {{0, 128}});
  // 11811 pixels per metre divided by 39.37 inches per metre is about 299.99, which the codec
  // reports as 300.
  spec.dpm = 11811;  // 300 dpi
  MemoryStream stream(WritePng(spec));
  Image image;
  PngCodec().Read(stream, image, {});
  // With no background given, the read composes onto white: black at alpha 128 gives 255·127/255 =
  // 127, so 0x7F7F7F.
  EXPECT_EQ(image.GetPixelColour(0, 0), Over(0, 128, 0xFFFFFF));
  EXPECT_EQ(image.XDpi(), 300);
  EXPECT_EQ(image.YDpi(), 300);
}

// The CRC of a chunk's type and data, as PNG computes it.
std::uint32_t Crc(const std::uint8_t* bytes, std::size_t size) {
  // Bitwise, reflected CRC-32 with polynomial 0xEDB88320, starting from all ones and inverted at
  // the end, as PNG chunks use it.
  std::uint32_t crc = 0xFFFFFFFF;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= bytes[i];
    // `0 - (crc & 1)` is all ones when the low bit is set and zero otherwise, which applies the
    // polynomial without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
  }
  return ~crc;
}

void PutBe32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  // Big-endian: byte i takes bits 31..24, 23..16, 15..8, 7..0 in turn.
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// A valid 1 x 1 PNG whose IHDR chunk then declares `width` x `height`.
Bytes DeclaringSize(std::uint32_t width, std::uint32_t height) {
  // After the 8-byte signature the IHDR chunk has its length at 8, its type at 12, width at 16,
  // height at 20 and its CRC at 29.
  Bytes bytes = WritePng(Spec(1, 1, PNG_COLOR_TYPE_GRAY, 8, {{0}}));
  PutBe32(bytes, 16, width);
  PutBe32(bytes, 20, height);
  // The CRC covers the type and the 13 data bytes, 17 bytes from offset 12, so the altered header
  // still passes its check.
  PutBe32(bytes, 29, Crc(bytes.data() + 12, 17));
  return bytes;
}

TEST(PngCodec, RefusesDamagedAndHostileFiles) {
  const PngCodec codec;
  const Bytes good = WritePng(Rgb9(3));
  struct Case {
    std::string name;
    Bytes bytes;
    std::string error;
  } cases[] = {
      {"empty", {}, "Cannot read PNG file: the data ends early"},
      {"cut in the image data", Bytes(good.begin(), good.begin() + 60),
       "Cannot read PNG file: the data ends early"},
      {"without IEND", Bytes(good.begin(), good.end() - 12),
       "Cannot read PNG file: the data ends early"},
      {"not a PNG", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0},
       "Cannot read PNG file: Not a PNG file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryStream stream(c.bytes);
    Image image;
    EXPECT_EQ(ErrorOf<PngError>([&] { codec.Read(stream, image, {}); }), c.error);
  }
  Bytes crc = good;
  // Byte 20 is the top byte of the IHDR height, so only the CRC check can reject the change.
  crc[20] ^= 1;  // the IHDR data no longer matches its CRC
  MemoryStream damaged(crc);
  Image image;
  EXPECT_EQ(ErrorOf<PngError>([&] { codec.Read(damaged, image, {}); }),
            "Cannot read PNG file: IHDR: CRC error");

  // The pixel limit, from the header: nothing is reserved for the picture.
  MemoryStream giant(DeclaringSize(65000, 65000));
  // 65000 × 65000 is 4,225,000,000 pixels; the error must come from the header, before any pixel
  // memory is asked for.
  EXPECT_EQ(ErrorOf<PictureTooLargeError>([&] { codec.Read(giant, image, {}); }),
            "Picture too large (65000 \u00D7 65000)");
  MemoryStream small(good);
  ReadOptions options;
  // 9 × 9 = 81 pixels is one over this limit of 80.
  options.max_pixels = 80;
  EXPECT_EQ(ErrorOf<PictureTooLargeError>([&] { codec.ReadPicture(small, image, options, {}); }),
            "Picture too large (9 \u00D7 9)");

  // The header alone: the size still shows; a cut file is not complete;
  // no PNG gives nothing.
  giant.SetPosition(0);
  const std::optional<ImageHeader> header = codec.ReadHeader(giant);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->width, 65000);
  MemoryStream cut(Bytes(good.begin(), good.begin() + 60));
  // ReadHeader reads from the stream, so the position must be reset before the second call.
  ASSERT_TRUE(codec.ReadHeader(cut));
  cut.SetPosition(0);
  EXPECT_FALSE(codec.ReadHeader(cut)->complete);
  MemoryStream empty;
  EXPECT_FALSE(codec.ReadHeader(empty));
  EXPECT_TRUE(codec.CanRead(small));
  EXPECT_FALSE(codec.CanRead(empty));
}

// An image of `format` whose pixels all differ from their neighbours.
void FillImage(Image& image, int width, int height, ImageFormat format, const Palette* palette) {
  // Different horizontal and vertical resolutions, 72 and 150, show whether the writer keeps the
  // two axes apart.
  image.NewImage(width, height, format, palette, 72, 150);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      if (format == ImageFormat::kRgb24) {
        // For the 7 × 5 pictures used here, x·40 reaches 240, y·50 reaches 200 and x·y reaches 24,
        // all within a byte.
        image.SetPixelColour(x, y, MakeColour(static_cast<std::uint8_t>(x * 40),
                                              static_cast<std::uint8_t>(y * 50),
                                              static_cast<std::uint8_t>(x * y)));
      } else {
        const int count = image.palette().count;
        // Taking the index modulo the palette size keeps every index valid; with step 1 across and
        // 3 down, neighbours differ even with two colours.
        image.SetPixelIndex(x, y, static_cast<std::uint8_t>((x + 3 * y) % count));
      }
    }
}

TEST(PngCodec, WritesEveryFormatAndReadsItBack) {
  Palette five;
  five.count = 5;
  for (int i = 0; i < 5; ++i)
    five.entries[i] = {static_cast<std::uint8_t>(i * 50), 7, static_cast<std::uint8_t>(250 - i), 0};
  struct Case {
    ImageFormat format;
    const Palette* palette;
    ImageFormat read_as;
    int colour_type;  // as written
  } cases[] = {
      {ImageFormat::kMono1, nullptr, ImageFormat::kMono1, PNG_COLOR_TYPE_GRAY},
      {ImageFormat::kGray4, nullptr, ImageFormat::kGray4, PNG_COLOR_TYPE_GRAY},
      {ImageFormat::kGray8, nullptr, ImageFormat::kGray8, PNG_COLOR_TYPE_GRAY},
      {ImageFormat::kPalette4, nullptr, ImageFormat::kPalette4, PNG_COLOR_TYPE_PALETTE},
      {ImageFormat::kPalette4, &five, ImageFormat::kPalette4, PNG_COLOR_TYPE_PALETTE},
      {ImageFormat::kPalette8, nullptr, ImageFormat::kPalette8, PNG_COLOR_TYPE_PALETTE},
      {ImageFormat::kRgb24, nullptr, ImageFormat::kRgb24, PNG_COLOR_TYPE_RGB},
      // A gray format with colours of its own keeps them in a palette.
      {ImageFormat::kGray8, &five, ImageFormat::kPalette8, PNG_COLOR_TYPE_PALETTE},
  };
  const PngCodec codec;
  for (const Case& c : cases) {
    SCOPED_TRACE(FormatName(c.format) + (c.palette ? " with its own palette" : ""));
    Image written;
    FillImage(written, 7, 5, c.format, c.palette);
    MemoryStream stream;
    codec.Write(written, stream, {});
    // The signature and IHDR together take 33 bytes, so more than that means a full header
    // followed by more data.
    ASSERT_GT(stream.Data().size(), 33u);
    // Byte 25 is the colour type field in IHDR.
    EXPECT_EQ(stream.Data()[25], c.colour_type);

    stream.SetPosition(0);
    Image read;
    codec.Read(stream, read, {});
    ASSERT_EQ(read.format(), c.read_as);
    ASSERT_EQ(read.width(), 7);
    ASSERT_EQ(read.height(), 5);
    EXPECT_EQ(read.XDpi(), 72);
    EXPECT_EQ(read.YDpi(), 150);
    // When the format changes on reading, only the colours are compared, not the palette size or
    // the indices.
    if (c.read_as == c.format) {
      EXPECT_EQ(read.palette().count, written.palette().count);
    }
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) {
        EXPECT_EQ(read.GetPixelColour(x, y), written.GetPixelColour(x, y)) << x << "," << y;
        if (c.read_as == c.format && HasPalette(c.format)) {
          EXPECT_EQ(read.GetPixelIndex(x, y), written.GetPixelIndex(x, y)) << x << "," << y;
        }
      }
  }
}

TEST(PngCodec, IsRegisteredAndWritesFilesByExtension) {
  test::TempDir dir;
  Image written;
  FillImage(written, 3, 2, ImageFormat::kRgb24, nullptr);
  // The upper-case extension checks that the codec is chosen by extension regardless of case.
  SaveImageFile(written, dir / "x.PNG");
  Image read;
  const ReadResult facts = LoadImageFile(dir / "x.PNG", read, ReadOptions{});
  EXPECT_EQ(facts.format, ImageFormat::kRgb24);
  EXPECT_EQ(read.GetPixelColour(2, 1), written.GetPixelColour(2, 1));
  EXPECT_EQ(FindCodec("png")->Name(), "TPngGraphic");
  Image empty;
  MemoryStream stream;
  // Writing an image with no pixels raises PngError instead of producing a file.
  EXPECT_EQ(ErrorOf<PngError>([&] { PngCodec().Write(empty, stream, {}); }),
            "Cannot write PNG file: the image is empty");
}

}  // namespace
}  // namespace corvelle
