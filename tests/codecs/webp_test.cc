// The WebP codec: lossless and lossy pictures with and without alpha
// (files made here with libwebp's own encoder), scaled decoding, the Exif
// chunk, the header alone, damaged and hostile files, and the round trip
// through its own writer.
#include <webp/encode.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codecs/webp_codec.h"
#include "image/registry.h"
#include "image/stream.h"
#include "support/error_of.h"
#include "support/exif.h"
#include "support/temp_dir.h"

namespace corvelle {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::ErrorOf;

constexpr ColourRGB kBackground = 0x3070A0;

// Blue, green, red, alpha samples, top row first: smooth gradients, so that
// lossy coding stays close, with alpha running from 0 to 255 across.
Bytes Bgra(int width, int height) {
  Bytes samples;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      samples.push_back(static_cast<std::uint8_t>(x * 255 / (width - 1)));
      samples.push_back(static_cast<std::uint8_t>(y * 255 / (height - 1)));
      samples.push_back(static_cast<std::uint8_t>(128));
      samples.push_back(static_cast<std::uint8_t>(x * 255 / (width - 1)));
    }
  return samples;
}

Bytes Encoded(const Bytes& bgra, int width, int height, bool lossless, bool alpha) {
  std::uint8_t* output = nullptr;
  std::size_t size = 0;
  Bytes bgr;
  for (std::size_t i = 0; i < bgra.size(); i += 4) bgr.insert(bgr.end(), &bgra[i], &bgra[i] + 3);
  if (lossless) {
    size = alpha ? WebPEncodeLosslessBGRA(bgra.data(), width, height, 4 * width, &output)
                 : WebPEncodeLosslessBGR(bgr.data(), width, height, 3 * width, &output);
  } else {
    size = alpha ? WebPEncodeBGRA(bgra.data(), width, height, 4 * width, 95, &output)
                 : WebPEncodeBGR(bgr.data(), width, height, 3 * width, 95, &output);
  }
  Bytes bytes(output, output + size);
  WebPFree(output);
  return bytes;
}

// The colour that pixel (x, y) of Bgra() should read as.
ColourRGB Expected(const Bytes& bgra, int width, int x, int y, bool alpha) {
  const std::uint8_t* p = &bgra[4 * (static_cast<std::size_t>(y) * width + x)];
  ColourRGB colour = 0;
  for (int c = 0; c < 3; ++c) {
    const int background = (kBackground >> (8 * c)) & 0xFF;
    const int a = alpha ? p[3] : 255;
    colour |= static_cast<ColourRGB>(std::lround((p[c] * a + background * (255 - a)) / 255.0))
              << (8 * c);
  }
  return colour;
}

int LargestDifference(ColourRGB a, ColourRGB b) {
  int largest = 0;
  for (int shift : {0, 8, 16})
    largest = std::max(largest, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
  return largest;
}

TEST(WebpCodec, ReadsLosslessAndLossyWithAndWithoutAlpha) {
  constexpr int kWidth = 24;
  constexpr int kHeight = 16;
  const Bytes bgra = Bgra(kWidth, kHeight);
  struct Case {
    std::string name;
    bool lossless;
    bool alpha;
    int bound;  // the largest difference of a sample from the expected one
  } cases[] = {
      {"lossless", true, false, 0},
      {"lossless with alpha", true, true, 0},
      // Lossy coding at quality 95 of smooth gradients (colour kept at half
      // resolution); alpha is coded without loss.
      {"lossy", false, false, 16},
      {"lossy with alpha", false, true, 16},
  };
  const WebpCodec codec;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryStream stream(Encoded(bgra, kWidth, kHeight, c.lossless, c.alpha));
    ReadOptions options;
    options.background = kBackground;
    Image image;
    const ReadResult facts = codec.ReadPicture(stream, image, options, {});
    ASSERT_EQ(image.format(), ImageFormat::kRgb24);
    ASSERT_EQ(image.width(), kWidth);
    ASSERT_EQ(image.height(), kHeight);
    EXPECT_EQ(facts.size.width, kWidth);
    EXPECT_EQ(facts.size.height, kHeight);
    EXPECT_EQ(facts.eighths, 8);
    EXPECT_EQ(facts.transparent, c.alpha);
    EXPECT_TRUE(facts.exif.empty());
    int largest = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        largest = std::max(largest, LargestDifference(image.GetPixelColour(x, y),
                                                      Expected(bgra, kWidth, x, y, c.alpha)));
    EXPECT_LE(largest, c.bound);

    stream.SetPosition(0);
    const std::optional<ImageHeader> header = codec.ReadHeader(stream);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->width, kWidth);
    EXPECT_EQ(header->height, kHeight);
    EXPECT_EQ(header->format, ImageFormat::kRgb24);
    EXPECT_TRUE(header->complete);
    EXPECT_EQ(header->transparent, c.alpha);
  }
}

TEST(WebpCodec, DecodesAtTheSmallestScaleThatCoversTwiceTheTarget) {
  const Bytes bgra = Bgra(100, 60);
  const Bytes file = Encoded(bgra, 100, 60, true, false);
  struct Case {
    PictureSize target;
    int eighths;
    int width;
    int height;
  } cases[] = {
      {{10, 6}, 2, 25, 15},    // 2/8: 25 x 15 covers 20 x 12
      {{13, 5}, 3, 38, 23},    // 2/8 is 25 wide, short of 26; 3/8 rounds 37.5 up
      {{30, 20}, 6, 75, 45},   // 5/8 gives 63 x 38, short of 40 rows
      {{40, 31}, 8, 100, 60},  // no reduced scale covers 62 rows
      {{0, 0}, 8, 100, 60},    // the whole picture
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.target.width) + " x " + std::to_string(c.target.height));
    MemoryStream stream(file);
    ReadOptions options;
    PictureSize asked_with{};
    options.target_size = [&](const ReadResult& facts) {
      asked_with = facts.size;
      return c.target;
    };
    Image image;
    const ReadResult facts = WebpCodec().ReadPicture(stream, image, options, {});
    EXPECT_EQ(asked_with.width, 100);
    EXPECT_EQ(facts.size.width, 100);
    EXPECT_EQ(facts.size.height, 60);
    EXPECT_EQ(facts.eighths, c.eighths);
    EXPECT_EQ(image.width(), c.width);
    EXPECT_EQ(image.height(), c.height);
  }
}

// A RIFF chunk: tag, little-endian size, data, padded to an even size.
Bytes Chunk(const char* tag, const Bytes& data) {
  Bytes chunk(tag, tag + 4);
  for (int i = 0; i < 4; ++i) chunk.push_back(static_cast<std::uint8_t>(data.size() >> (8 * i)));
  chunk.insert(chunk.end(), data.begin(), data.end());
  if (data.size() % 2 != 0) chunk.push_back(0);
  return chunk;
}

// An extended WebP file (VP8X) of `width` x `height` with the picture
// chunks of `simple` (a file without VP8X) and the chunks `after`.
Bytes Extended(int width, int height, std::uint8_t flags, const Bytes& simple, const Bytes& after) {
  Bytes vp8x = {flags, 0, 0, 0};
  for (int side : {width - 1, height - 1})
    for (int i = 0; i < 3; ++i) vp8x.push_back(static_cast<std::uint8_t>(side >> (8 * i)));
  Bytes body = {'W', 'E', 'B', 'P'};
  const Bytes header = Chunk("VP8X", vp8x);
  body.insert(body.end(), header.begin(), header.end());
  body.insert(body.end(), simple.begin() + 12, simple.end());
  body.insert(body.end(), after.begin(), after.end());
  Bytes file = {'R', 'I', 'F', 'F'};
  for (int i = 0; i < 4; ++i) file.push_back(static_cast<std::uint8_t>(body.size() >> (8 * i)));
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

TEST(WebpCodec, HandsOnTheExifBlockAndItsOrientation) {
  const Bytes simple = Encoded(Bgra(4, 3), 4, 3, true, false);
  const test::ExifBytes exif = test::OrientationExif(6, true);
  const Bytes tiff(exif.begin() + 6, exif.end());
  // The chunk holds TIFF data; some writers put "Exif\0\0" before it.
  for (const Bytes& data : {tiff, Bytes(exif.begin(), exif.end())}) {
    MemoryStream stream(Extended(4, 3, 0x08, simple, Chunk("EXIF", data)));
    Image image;
    const ReadResult facts = WebpCodec().ReadPicture(stream, image, {}, {});
    EXPECT_EQ(facts.exif, Bytes(exif.begin(), exif.end()));
    EXPECT_EQ(facts.orientation, Orientation::kTurnedRight);
    EXPECT_EQ(image.width(), 4);
  }
}

TEST(WebpCodec, RefusesDamagedAndHostileFiles) {
  const WebpCodec codec;
  const Bytes good = Encoded(Bgra(24, 16), 24, 16, false, false);
  struct Case {
    std::string name;
    Bytes bytes;
    std::string error;
  } cases[] = {
      {"empty", {}, "Cannot read WebP file: not a WebP file"},
      {"cut short", Bytes(good.begin(), good.begin() + static_cast<long>(good.size()) / 2),
       "Cannot read WebP file: the data ends early"},
      {"a PNG", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13},
       "Cannot read WebP file: not a WebP file"},
      {"damaged bitstream",
       [&] {
         Bytes damaged = good;
         for (std::size_t i = 20; i < 30; ++i) damaged[i] = 0xFF;
         return damaged;
       }(),
       "Cannot read WebP file: damaged data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryStream stream(c.bytes);
    Image image;
    EXPECT_EQ(ErrorOf<WebpError>([&] { codec.Read(stream, image, {}); }), c.error);
  }

  // An extended header that declares a giant, and nothing after it: refused
  // by the pixel limit, before anything is decoded.
  const Bytes giant = Extended(65000, 65000, 0, Bytes(12), {});
  MemoryStream stream(giant);
  Image image;
  EXPECT_EQ(ErrorOf<PictureTooLargeError>([&] { codec.Read(stream, image, {}); }),
            "Picture too large (65000 \u00D7 65000)");
  MemoryStream small(good);
  ReadOptions options;
  options.max_pixels = 24 * 16 - 1;
  EXPECT_EQ(ErrorOf<PictureTooLargeError>([&] { codec.ReadPicture(small, image, options, {}); }),
            "Picture too large (24 \u00D7 16)");

  // The header alone: the size of a cut file still shows, as not complete.
  MemoryStream cut(Bytes(good.begin(), good.end() - 10));
  const std::optional<ImageHeader> header = codec.ReadHeader(cut);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->width, 24);
  EXPECT_FALSE(header->complete);
  MemoryStream empty;
  EXPECT_FALSE(codec.ReadHeader(empty));
  small.SetPosition(0);
  EXPECT_TRUE(codec.CanRead(small));
  EXPECT_FALSE(codec.CanRead(empty));
}

TEST(WebpCodec, WritesLossyFilesThatReadBackClose) {
  Image written;
  written.NewImage(40, 30, ImageFormat::kRgb24, nullptr, 0, 0);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x)
      written.SetPixelColour(x, y, MakeColour(static_cast<std::uint8_t>(x * 6),
                                              static_cast<std::uint8_t>(y * 8), 90));
  Image palette_image;
  palette_image.NewImage(40, 30, ImageFormat::kGray8, nullptr, 0, 0);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) palette_image.SetPixelIndex(x, y, static_cast<std::uint8_t>(x * 6));

  test::TempDir dir;
  for (const Image* image : {&written, &palette_image}) {
    SCOPED_TRACE(FormatName(image->format()));
    SaveImageFile(*image, dir / "out.webp");
    Image read;
    const ReadResult facts = LoadImageFile(dir / "out.webp", read, ReadOptions{});
    ASSERT_EQ(read.width(), 40);
    ASSERT_EQ(read.height(), 30);
    EXPECT_FALSE(facts.transparent);
    int largest = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x)
        largest = std::max(largest,
                           LargestDifference(read.GetPixelColour(x, y), image->GetPixelColour(x, y)));
    EXPECT_LE(largest, 16);
  }

  // A better quality gives a larger file.
  MemoryStream low;
  MemoryStream high;
  WebpCodec(WebpOptions{20}).Write(written, low, {});
  WebpCodec(WebpOptions{100}).Write(written, high, {});
  EXPECT_LT(low.Data().size(), high.Data().size());

  Image wide;
  wide.NewImage(16384, 1, ImageFormat::kGray8, nullptr, 0, 0);
  MemoryStream stream;
  EXPECT_EQ(ErrorOf<WebpError>([&] { WebpCodec().Write(wide, stream, {}); }),
            "Cannot write WebP file: the picture is too large for WebP (16383 pixels a side at "
            "most)");
  EXPECT_TRUE(stream.Data().empty());
}

}  // namespace
}  // namespace corvelle
