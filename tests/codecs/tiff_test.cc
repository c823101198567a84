// The TIFF codec: files that libtiff writes in the test, of every kind that
// its RGBA reading converts, read exactly, with their Orientation tag handed
// on instead of applied, and refused cleanly when damaged or too large.
#include "codecs/tiff_codec.h"

#include <tiffio.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codecs/alpha_compose.h"
#include "image/registry.h"
#include "image/stream.h"
#include "platform/errors.h"
#include "support/error_of.h"
#include "support/tiff.h"

namespace corvelle {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::Put16;
using test::TiffSpec;
using test::WriteTiff;

// Reads through a MemoryStream made from the bytes, so each call starts at the first byte, and
// through a fresh TiffCodec with empty braces as the last argument.
ReadResult ReadTiff(const Bytes& bytes, Image& image, const ReadOptions& options = {}) {
  MemoryStream stream(bytes);
  return TiffCodec().ReadPicture(stream, image, options, {});
}

// Six pixels of distinct colours in 3 x 2, so that any flip or turn shows.
constexpr ColourRGB kSix[] = {0x102030, 0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0, 0xFF0080};

// Splits each colour into red, green and blue bytes in that order, three per pixel; for example
// 0x102030 gives 0x10, 0x20, 0x30.
Bytes RgbSamples(const ColourRGB* colours, int count) {
  Bytes samples;
  for (int i = 0; i < count; ++i) {
    samples.push_back(static_cast<std::uint8_t>(colours[i] >> 16));
    samples.push_back(static_cast<std::uint8_t>(colours[i] >> 8));
    samples.push_back(static_cast<std::uint8_t>(colours[i]));
  }
  return samples;
}

// Collects pixels in row-major order, top row first, so comparing with kSix in its given order
// fails on any flip or turn.
std::vector<ColourRGB> PixelsOf(const Image& image) {
  std::vector<ColourRGB> pixels;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) pixels.push_back(image.GetPixelColour(x, y));
  return pixels;
}

// A 40 x 20 picture whose colour at (x, y) differs everywhere.
ColourRGB Gradient(int x, int y) {
  // Every channel stays within a byte: at (39, 19) red is 234, green 228 and blue (39 + 19) x 4 =
  // 232.
  return ColourRGB(x * 6) << 16 | ColourRGB(y * 12) << 8 | ColourRGB((x + y) * 4);
}

TEST(TiffCodec, ReadsEveryKindToItsColours) {
  struct Case {
    const char* name;
    TiffSpec spec;
    std::function<ColourRGB(int x, int y)> expected;
  };
  std::vector<Case> cases;
  // Sets the size to 40 x 20 and calls `sample` once per pixel in row-major order, so the samples
  // are appended in the order the file stores them; `expected` is kept to check the read pixels
  // later.
  const auto add = [&](const char* name, TiffSpec spec,
                       const std::function<void(Bytes&, int x, int y)>& sample,
                       std::function<ColourRGB(int x, int y)> expected) {
    spec.width = 40;
    spec.height = 20;
    for (int y = 0; y < spec.height; ++y)
      for (int x = 0; x < spec.width; ++x) sample(spec.samples, x, y);
    cases.push_back({name, spec, std::move(expected)});
  };
  const auto rgb8 = [](Bytes& b, int x, int y) {
    const ColourRGB c = Gradient(x, y);
    b.insert(b.end(), {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)});
  };
  add("RGB 8-bit, strips", {}, rgb8, Gradient);
  add("RGB 8-bit, LZW", {.compression = COMPRESSION_LZW, .rows_per_strip = 3}, rgb8, Gradient);
  add("RGB 8-bit, deflate, one strip",
      {.compression = COMPRESSION_ADOBE_DEFLATE, .rows_per_strip = 20}, rgb8, Gradient);
  add("RGB 8-bit, tiles", {.tile = 16}, rgb8, Gradient);
  // Multiplying by 257 repeats the byte in both halves (0xAB becomes 0xABAB), so the high byte of
  // each 16-bit sample is the 8-bit value and the expected colours stay those of Gradient.
  add("RGB 16-bit", {.bits = 16}, [](Bytes& b, int x, int y) {
        const ColourRGB c = Gradient(x, y);
        for (int shift : {16, 8, 0}) Put16(b, std::uint16_t(((c >> shift) & 0xFF) * 257));
      }, Gradient);
  add("RGB 16-bit, tiles", {.bits = 16, .tile = 16}, [](Bytes& b, int x, int y) {
        const ColourRGB c = Gradient(x, y);
        for (int shift : {16, 8, 0}) Put16(b, std::uint16_t(((c >> shift) & 0xFF) * 257));
      }, Gradient);
  // The grey level is at most 39 x 6 + 19 = 253, so it fits one sample; multiplying by 0x010101
  // repeats it in all three channels.
  const auto grey = [](int x, int y) { return ColourRGB(x * 6 + y); };
  add("gray 8-bit", {.photometric = PHOTOMETRIC_MINISBLACK, .samples_per_pixel = 1},
      [&](Bytes& b, int x, int y) { b.push_back(std::uint8_t(grey(x, y))); },
      [&](int x, int y) { return grey(x, y) * 0x010101; });
  // With white as zero, the same stored samples are expected inverted: a stored 0 reads as
  // 0xFFFFFF.
  add("gray 8-bit, white is zero", {.photometric = PHOTOMETRIC_MINISWHITE, .samples_per_pixel = 1},
      [&](Bytes& b, int x, int y) { b.push_back(std::uint8_t(grey(x, y))); },
      [&](int x, int y) { return (255 - grey(x, y)) * 0x010101; });
  add("gray 16-bit", {.photometric = PHOTOMETRIC_MINISBLACK, .samples_per_pixel = 1, .bits = 16},
      [&](Bytes& b, int x, int y) { Put16(b, std::uint16_t(grey(x, y) * 257)); },
      [&](int x, int y) { return grey(x, y) * 0x010101; });
  // The expected colour takes bit 7 - x % 8 of the row's byte, so the leftmost pixel is the most
  // significant bit; in row 0 (0x0F) x = 0 is black and x = 4 is white.
  add("bilevel", {.photometric = PHOTOMETRIC_MINISBLACK, .samples_per_pixel = 1, .bits = 1},
      [](Bytes& b, int x, int y) {
        // Eight pixels a byte, rows of 40 pixels in 5 bytes.
        if (x % 8 == 0) b.push_back(std::uint8_t((y % 2 ? 0xF0 : 0x0F)));
      },
      [](int x, int y) { return ((y % 2 ? 0xF0 : 0x0F) >> (7 - x % 8) & 1) ? 0xFFFFFF : 0; });
  // The colour map holds 256 red entries, then 256 green, then 256 blue, each a 16-bit value made
  // by repeating the byte; for index 100, red is 300 & 0xFF = 44, green 144 and blue 244, just as
  // palette_colour computes.
  TiffSpec palette_spec{.photometric = PHOTOMETRIC_PALETTE, .samples_per_pixel = 1};
  for (int channel = 0; channel < 3; ++channel)
    for (int i = 0; i < 256; ++i)
      palette_spec.palette.push_back(std::uint16_t(((i * (channel + 3)) & 0xFF) * 257));
  const auto palette_colour = [](int index) {
    return ColourRGB((index * 3) & 0xFF) << 16 | ColourRGB((index * 4) & 0xFF) << 8 |
           ColourRGB((index * 5) & 0xFF);
  };
  // Indices run up to 39 x 5 + 19 = 214, all within the 256 entries.
  add("palette 8-bit", palette_spec,
      [](Bytes& b, int x, int y) { b.push_back(std::uint8_t(x * 5 + y)); },
      [&](int x, int y) { return palette_colour(x * 5 + y); });
  // libtiff converts CMYK as (255 - C) x (255 - K) / 255: exact for these.
  add("CMYK 8-bit",
      {.photometric = PHOTOMETRIC_SEPARATED, .samples_per_pixel = 4},
      [](Bytes& b, int x, int y) {
        // Cyan follows x, magenta follows y, yellow is zero, and black is 0 on the left half and
        // 255 on the right, so the right half reads as pure black.
        b.insert(b.end(), {std::uint8_t(x * 6), std::uint8_t(y * 12), 0, std::uint8_t(x < 20 ? 0 : 255)});
      },
      [](int x, int y) {
        return x < 20 ? ColourRGB(255 - x * 6) << 16 | ColourRGB(255 - y * 12) << 8 | 255 : 0;
      });

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = WriteTiff(c.spec);
    Image image;
    ReadResult facts;
    ASSERT_NO_THROW(facts = ReadTiff(bytes, image));
    EXPECT_EQ(facts.size.width, 40);
    EXPECT_EQ(facts.size.height, 20);
    EXPECT_EQ(facts.format, ImageFormat::kRgb24);
    EXPECT_EQ(facts.orientation, Orientation::kUpright);
    EXPECT_FALSE(facts.transparent);
    ASSERT_EQ(image.width(), 40);
    ASSERT_EQ(image.height(), 20);
    // Counts every mismatched pixel but reports only the first three, so a wholly wrong picture
    // gives three failures instead of 800.
    int wrong = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 40; ++x)
        if (image.GetPixelColour(x, y) != c.expected(x, y) && ++wrong <= 3)
          ADD_FAILURE() << std::hex << "at " << x << ", " << y << ": " << image.GetPixelColour(x, y)
                        << " instead of " << c.expected(x, y);

    MemoryStream stream(bytes);
    // The header is read from its own stream and must agree with what the full read reported.
    const std::optional<ImageHeader> header = TiffCodec().ReadHeader(stream);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->width, 40);
    EXPECT_EQ(header->height, 20);
    EXPECT_EQ(header->format, ImageFormat::kRgb24);
    EXPECT_TRUE(header->complete);
    EXPECT_FALSE(header->transparent);
  }
}

// Pictures taller than a band of rows are read band by band, across strips
// and rows of tiles.
TEST(TiffCodec, ReadsTallPicturesBandByBand) {
  // The masks keep green within its byte, since y x 5 reaches 745 at the bottom row.
  const auto colour = [](int x, int y) {
    return ColourRGB((x * 6) & 0xFF) << 16 | ColourRGB((y * 5) & 0xFF) << 8 |
           ColourRGB((x + y) & 0xFF);
  };
  struct Case {
    const char* name;
    TiffSpec spec;
  };
  // With 150 rows, strips of 3 and 1 rows and one strip of all 150 rows cover the picture, while
  // tiles of 16 and 32 divide neither side, so the last row and column of tiles reach past the
  // picture.
  const Case cases[] = {
      {"strips of 3 rows", {.compression = COMPRESSION_LZW, .rows_per_strip = 3}},
      {"strips of 1 row", {.rows_per_strip = 1}},
      {"one strip", {.compression = COMPRESSION_ADOBE_DEFLATE, .rows_per_strip = 150}},
      {"tiles", {.tile = 16}},
      {"compressed tiles", {.compression = COMPRESSION_LZW, .tile = 32}},
  };
  // Each case is copied so that its spec can be filled in without changing the const array.
  for (Case c : cases) {
    SCOPED_TRACE(c.name);
    c.spec.width = 40;
    c.spec.height = 150;
    for (int y = 0; y < 150; ++y) {
      for (int x = 0; x < 40; ++x) {
        const ColourRGB value = colour(x, y);
        c.spec.samples.insert(c.spec.samples.end(), {std::uint8_t(value >> 16),
                                                     std::uint8_t(value >> 8), std::uint8_t(value)});
      }
    }
    Image image;
    ASSERT_NO_THROW(ReadTiff(WriteTiff(c.spec), image));
    int wrong = 0;
    for (int y = 0; y < 150; ++y)
      for (int x = 0; x < 40; ++x)
        if (image.GetPixelColour(x, y) != colour(x, y) && ++wrong <= 3)
          ADD_FAILURE() << "at " << x << ", " << y;
  }
}

// libtiff would flip some orientations on its own; the rows come as stored
// and the tag travels on, for the caller to turn the picture exactly once.
TEST(TiffCodec, HandsOnTheOrientationTagWithTheRowsAsStored) {
  // Tags 0 and 9 lie outside the eight TIFF orientations and are expected to read as kUpright;
  // tags 1 to 8 are expected as the Orientation with that number.
  for (std::uint16_t tag = 0; tag <= 9; ++tag) {
    SCOPED_TRACE(tag);
    TiffSpec spec{.width = 3, .height = 2, .orientation = tag,
                  .samples = RgbSamples(kSix, 6)};
    Image image;
    const ReadResult facts = ReadTiff(WriteTiff(spec), image);
    EXPECT_EQ(facts.orientation, tag >= 1 && tag <= 8 ? static_cast<Orientation>(tag)
                                                      : Orientation::kUpright);
    // For every tag the pixels must match kSix in stored order, so the reader itself never flips
    // or turns.
    EXPECT_EQ(PixelsOf(image), std::vector<ColourRGB>(std::begin(kSix), std::end(kSix)));
    EXPECT_EQ(facts.size.width, 3);
  }
}

TEST(TiffCodec, ComposesTransparentPixelsOntoTheBackground) {
  // Alpha 0, 128 and 255 over a colour, each way of storing alpha.
  const std::uint8_t alphas[] = {0, 128, 255};
  // UNASSALPHA stores straight colour samples; ASSOCALPHA stores them premultiplied by alpha.
  for (const std::uint16_t extra : {EXTRASAMPLE_UNASSALPHA, EXTRASAMPLE_ASSOCALPHA}) {
    for (const bool gray : {false, true}) {
      SCOPED_TRACE(std::string(gray ? "gray" : "RGB") +
                   (extra == EXTRASAMPLE_UNASSALPHA ? ", straight" : ", premultiplied"));
      const ColourRGB colour = gray ? 0xC8C8C8 : 0xC86432;
      TiffSpec spec{.width = 3, .height = 1,
                    .photometric = std::uint16_t(gray ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB),
                    .samples_per_pixel = std::uint16_t(gray ? 2 : 4), .extra = extra};
      for (const std::uint8_t alpha : alphas) {
        for (int shift : {16, 8, 0}) {
          const unsigned sample = (colour >> shift) & 0xFF;
          // A premultiplied sample is the colour scaled by alpha and rounded: 200 at alpha 128 is
          // (25600 + 127) / 255 = 100.
          spec.samples.push_back(std::uint8_t(extra == EXTRASAMPLE_ASSOCALPHA
                                                  ? (sample * alpha + 127) / 255
                                                  : sample));
          // For gray only the first byte, 0xC8, is written, which is the level of all three equal
          // channels.
          if (gray) break;
        }
        spec.samples.push_back(alpha);
      }
      const Bytes bytes = WriteTiff(spec);
      // The header alone tells of the alpha.
      MemoryStream stream(bytes);
      const std::optional<ImageHeader> header = TiffCodec().ReadHeader(stream);
      ASSERT_TRUE(header.has_value());
      EXPECT_TRUE(header->transparent);
      // The two backgrounds are white and one whose channels are 0, 128 and 255, so each channel
      // is tested against a dark, a middle and a light background.
      for (const ColourRGB background : {ColourRGB{0xFFFFFF}, ColourRGB{0x0080FF}}) {
        ReadOptions options;
        options.background = background;
        Image image;
        const ReadResult facts = ReadTiff(bytes, image, options);
        EXPECT_TRUE(facts.transparent);
        for (int x = 0; x < 3; ++x) {
          ColourRGB expected = 0;
          for (int shift : {16, 8, 0}) {
            // The expected pixel composes the straight colour over the background; the check
            // allows a difference of 1 for the rounding of premultiplied samples.
            expected |= ColourRGB(ComposeSample((colour >> shift) & 0xFF, alphas[x],
                                                  (background >> shift) & 0xFF))
                        << shift;
          }
          const ColourRGB actual = image.GetPixelColour(x, 0);
          for (int shift : {16, 8, 0}) {
            EXPECT_NEAR(int((actual >> shift) & 0xFF), int((expected >> shift) & 0xFF), 1)
                << std::hex << "pixel " << x << ": " << actual << " instead of " << expected;
          }
        }
      }
    }
  }
}

TEST(TiffCodec, ReadsTheFirstPageWithItsResolution) {
  struct Case {
    float resolution;
    std::uint16_t unit;
    int dpi;
  };
  Image screen;  // a resolution of 0 is the screen's
  screen.NewImage(1, 1, ImageFormat::kRgb24, nullptr, 0, 0);
  // The screen resolution is read back from an image made with 0 rather than fixed, so the
  // expectation follows whatever NewImage puts in place of 0.
  const int screen_dpi = screen.XDpi();
  // 118.11 dots per centimetre is 118.11 x 2.54 = 299.9994 dots per inch, expected as 300; no unit
  // and a zero resolution both fall back to the screen's.
  for (const Case& c : {Case{300, RESUNIT_INCH, 300}, Case{118.11f, RESUNIT_CENTIMETER, 300},
                        Case{72, RESUNIT_NONE, screen_dpi}, Case{0, RESUNIT_INCH, screen_dpi}}) {
    SCOPED_TRACE(c.dpi);
    // The file has two pages, and the pixels must still be kSix, those of the first.
    TiffSpec spec{.width = 3, .height = 2, .resolution = c.resolution, .resolution_unit = c.unit,
                  .pages = 2, .samples = RgbSamples(kSix, 6)};
    Image image;
    ReadTiff(WriteTiff(spec), image);
    EXPECT_EQ(image.XDpi(), c.dpi);
    EXPECT_EQ(image.YDpi(), c.dpi);
    EXPECT_EQ(PixelsOf(image), std::vector<ColourRGB>(std::begin(kSix), std::end(kSix)));
  }
}

TEST(TiffCodec, ReadsAFileThatBeginsWithinTheStream) {
  const Bytes tiff = WriteTiff({.width = 3, .height = 2, .samples = RgbSamples(kSix, 6)});
  MemoryStream stream;
  stream.WriteBuffer("junk at", 7);
  stream.WriteBuffer(tiff.data(), tiff.size());
  // Seven bytes of junk precede the file and reading starts at position 7, so the codec must take
  // the current position as the start of the file.
  stream.SetPosition(7);
  EXPECT_TRUE(TiffCodec().CanRead(stream));
  Image image;
  TiffCodec().ReadPicture(stream, image, {}, {});
  EXPECT_EQ(PixelsOf(image), std::vector<ColourRGB>(std::begin(kSix), std::end(kSix)));
}

// A little-endian TIFF whose one directory declares a gray picture of
// width x height in one strip of `strip_bytes` at offset 8, which holds far
// fewer.
Bytes DeclaredTiff(std::uint32_t width, std::uint32_t height, std::uint32_t strip_bytes) {
  // The classic little-endian header: byte order, the number 42, then the offset of the first
  // directory.
  Bytes bytes = {'I', 'I', 42, 0};
  const auto u16 = [&](unsigned v) { bytes.insert(bytes.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); };
  const auto u32 = [&](std::uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
  u32(16);                       // the directory
  // Bytes 8 to 15 are the only strip data, whatever the directory declares.
  bytes.resize(16, 0x55);        // eight bytes of "pixels"
  // Each entry is tag, type, a count of 1 and a 4-byte value; a SHORT (type 3) value sits in the
  // first two bytes, followed by two zero bytes.
  const auto entry = [&](unsigned tag, unsigned type, std::uint32_t value) {
    u16(tag);
    u16(type);
    u32(1);
    if (type == 3) {
      u16(value);
      u16(0);
    } else {
      u32(value);
    }
  };
  // Eight entries follow: width, height, 8 bits per sample, no compression, black as zero, the
  // strip at offset 8, all rows in that one strip, and its byte count.
  u16(8);
  entry(256, 4, width);
  entry(257, 4, height);
  entry(258, 3, 8);
  entry(259, 3, 1);
  entry(262, 3, 1);
  entry(273, 4, 8);
  entry(278, 4, height);
  entry(279, 4, strip_bytes);
  // A next-directory offset of zero makes this the only directory.
  u32(0);
  return bytes;
}

TEST(TiffCodec, RefusesAPictureAboveTheLimitFromItsHeader) {
  const Bytes bytes = WriteTiff({.width = 3, .height = 2, .samples = RgbSamples(kSix, 6)});
  ReadOptions options;
  // The limit equals the 3 x 2 = 6 pixels, and a picture exactly at the limit is read.
  options.max_pixels = 6;
  Image image;
  ReadTiff(bytes, image, options);
  EXPECT_EQ(image.width(), 3);

  options.max_pixels = 5;
  // The image is given a known 2 x 2 gray picture first, so that the test can see a refused read
  // leaves it as it was.
  image.NewImage(2, 2, ImageFormat::kGray8, nullptr, 96, 96);
  EXPECT_EQ(test::ErrorOf<PictureTooLargeError>([&] { ReadTiff(bytes, image, options); }),
            "Picture too large (3 \u00D7 2)");
  EXPECT_EQ(image.width(), 2);  // nothing was made of it

  // 65000 x 65000 = 4,225,000,000 still fits in 32 bits, so the declared strip size does not wrap
  // around.
  const Bytes giant = DeclaredTiff(65000, 65000, 65000u * 65000u);
  EXPECT_EQ(test::ErrorOf<PictureTooLargeError>([&] { ReadTiff(giant, image); }),
            "Picture too large (65000 \u00D7 65000)");
  EXPECT_EQ(image.width(), 2);
  // Its header says what it declares, and that its data is missing.
  MemoryStream stream(giant);
  const std::optional<ImageHeader> header = TiffCodec().ReadHeader(stream);
  ASSERT_TRUE(header.has_value());
  EXPECT_EQ(header->width, 65000);
  // Incomplete because the declared strip reaches far beyond the eight bytes in the file.
  EXPECT_FALSE(header->complete);
}

TEST(TiffCodec, DamagedFilesFailWithTheirReasonSilently) {
  TiffSpec spec{.width = 40, .height = 20, .rows_per_strip = 20};
  for (int i = 0; i < 40 * 20; ++i) spec.samples.insert(spec.samples.end(), {1, 2, 3});
  const Bytes whole = WriteTiff(spec);
  const Bytes lzw = [&] {
    TiffSpec packed = spec;
    packed.compression = COMPRESSION_LZW;
    return WriteTiff(packed);
  }();
  // The directory of a file that libtiff writes follows the pixels: a file
  // cut in its pixels keeps its directory only when it is moved to the front.
  struct Case {
    const char* name;
    Bytes data;
    const char* message;  // null: any reason
  };
  // The LZW case overwrites bytes 8 to 39, just after the 8-byte header.
  const Case cases[] = {
      {"empty", {}, "Cannot read TIFF file: Cannot read TIFF header"},
      {"not TIFF", Bytes(100, 'x'), nullptr},
      {"cut in the directory", Bytes(whole.begin(), whole.end() - 20), nullptr},
      {"pixels missing", DeclaredTiff(40, 20, 800), "Cannot read TIFF file: the data ends early"},
      {"LZW data damaged", [&] {
         Bytes damaged = lzw;
         for (std::size_t i = 8; i < 40; ++i) damaged[i] = 0xFF;
         return damaged;
       }(), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image image;
    ::testing::internal::CaptureStderr();
    const std::string error = test::ErrorOf<TiffError>([&] { ReadTiff(c.data, image); });
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    if (c.message != nullptr) {
      EXPECT_EQ(error, c.message);
    } else {
      // rfind with position 0 tests for the prefix; the prefix is 23 characters, so a size above
      // 24 requires at least two characters of reason after it.
      EXPECT_EQ(error.rfind("Cannot read TIFF file: ", 0), 0u) << error;
      EXPECT_GT(error.size(), 24u) << error;
    }
  }
  // A directory that declares more data than the file holds still yields a header, marked
  // incomplete; an empty stream yields none.
  MemoryStream stream(DeclaredTiff(40, 20, 800));
  const std::optional<ImageHeader> header = TiffCodec().ReadHeader(stream);
  ASSERT_TRUE(header.has_value());
  EXPECT_FALSE(header->complete);
  MemoryStream empty;
  EXPECT_FALSE(TiffCodec().ReadHeader(empty).has_value());
}

class FailingReadStream : public MemoryStream {
 public:
  FailingReadStream(Bytes bytes, std::int64_t limit) : MemoryStream(std::move(bytes)), limit_(limit) {}
  std::size_t Read(void* buffer, std::size_t count) override {
    // A read fails only if it would end past `limit_`: one ending exactly at the limit succeeds,
    // and with a limit of 0 every read of at least one byte fails.
    if (Position() + static_cast<std::int64_t>(count) > limit_)
      throw FileError("Input/output error", 5);
    return MemoryStream::Read(buffer, count);
  }

 private:
  std::int64_t limit_;
};

TEST(TiffCodec, StreamErrorsReachTheCallerUnchanged) {
  TiffSpec spec{.width = 40, .height = 20};
  for (int i = 0; i < 40 * 20; ++i) spec.samples.insert(spec.samples.end(), {1, 2, 3});
  const Bytes bytes = WriteTiff(spec);
  // Before the first byte, and past the pixels, in the directory.
  for (const std::int64_t limit : {0, 2000}) {
    SCOPED_TRACE(limit);
    FailingReadStream stream(bytes, limit);
    Image image;
    EXPECT_EQ(test::ErrorOf<FileError>([&] { TiffCodec().ReadPicture(stream, image, {}, {}); }),
              "Input/output error");
  }
  FailingReadStream stream(bytes, 0);
  EXPECT_EQ(test::ErrorOf<FileError>([&] { TiffCodec().ReadHeader(stream); }),
            "Input/output error");
}

TEST(TiffCodec, KnowsItsFilesAndDoesNotWriteThem) {
  // Little-endian 42, big-endian 42 and little-endian 43 are accepted, and checking leaves the
  // position at 0; the last reject has the big-endian marker with 42 in little-endian order.
  for (const Bytes& bytes : {Bytes{'I', 'I', 42, 0}, Bytes{'M', 'M', 0, 42}, Bytes{'I', 'I', 43, 0}}) {
    MemoryStream stream(bytes);
    EXPECT_TRUE(TiffCodec().CanRead(stream));
    EXPECT_EQ(stream.Position(), 0);
  }
  for (const Bytes& bytes : {Bytes{}, Bytes{'I', 'I', 42}, Bytes{'B', 'M', 0, 0}, Bytes{'M', 'M', 42, 0}}) {
    MemoryStream stream(bytes);
    EXPECT_FALSE(TiffCodec().CanRead(stream));
  }
  // The upper-case extension must find the codec too.
  for (const char* name : {"a.tif", "b.TIFF"}) {
    const std::shared_ptr<const Codec> codec = FindCodec(name);
    ASSERT_NE(codec, nullptr) << name;
    EXPECT_NE(dynamic_cast<const TiffCodec*>(codec.get()), nullptr) << name;
    EXPECT_FALSE(codec->CanWrite());
  }
  Image image;
  image.NewImage(2, 2, ImageFormat::kRgb24, nullptr, 96, 96);
  MemoryStream stream;
  EXPECT_EQ(test::ErrorOf<ImageError>([&] { TiffCodec().Write(image, stream, {}); }),
            "Writing TIFF files is not supported");
  // A refused write leaves the stream empty.
  EXPECT_EQ(stream.Size(), 0);
}

}  // namespace
}  // namespace corvelle
