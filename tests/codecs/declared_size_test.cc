// Files of a few dozen bytes that declare giant pictures: each reader
// refuses them from the header, quickly and without reserving the memory
// they ask for, whichever road reads them. Each load runs in a child with
// its address space bounded to 512 MiB and ten seconds to live.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codecs/bmp_builder.h"
#include "codecs/bmp_codec.h"
#include "codecs/jpeg_codec.h"
#include "image/stream.h"
#include "support/bounded_child.h"

namespace corvelle {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing_bmp::BmpSpec;
using testing_bmp::BuildBmp;

constexpr std::uint64_t kAddressSpace = std::uint64_t{512} << 20;
constexpr unsigned kSeconds = 10;

// A small JPEG from the codec, whose frame header then declares
// width x height.
Bytes JpegDeclaring(int width, int height, ImageFormat format, bool progressive) {
  Image image;
  image.NewImage(16, 16, format, nullptr, 72, 72);
  image.Fill(0x808080);
  MemoryStream stream;
  JpegOptions options;
  options.progressive = progressive;
  JpegCodec(options).Write(image, stream, {});
  Bytes bytes = stream.Data();
  for (std::size_t i = 2; i + 9 < bytes.size(); ++i) {
    if (bytes[i] == 0xFF && (bytes[i + 1] == 0xC0 || bytes[i + 1] == 0xC2)) {
      bytes[i + 5] = static_cast<std::uint8_t>(height >> 8);
      bytes[i + 6] = static_cast<std::uint8_t>(height);
      bytes[i + 7] = static_cast<std::uint8_t>(width >> 8);
      bytes[i + 8] = static_cast<std::uint8_t>(width);
      break;
    }
  }
  return bytes;
}

// What loading `bytes` with `codec` ends in, in a bounded child: "loaded W x H"
// or the error's text.
test::BoundedResult LoadBounded(const Codec& codec, const Bytes& bytes,
                                const ReadOptions& options = {}) {
  return test::RunBounded(
      [&] {
        MemoryStream stream(bytes);
        Image image;
        codec.ReadPicture(stream, image, options, {});
        return "loaded " + std::to_string(image.width()) + " x " + std::to_string(image.height());
      },
      kAddressSpace, kSeconds);
}

ReadOptions Reduced() {
  ReadOptions options;
  options.target_size = [](const ReadResult&) { return PictureSize{60, 60}; };
  return options;
}

struct Case {
  const char* name;
  Bytes bytes;
  std::string message;
};

TEST(DeclaredSize, JpegGiantsAreRefusedFromTheHeaderOnBothRoads) {
  const Case cases[] = {
      {"progressive", JpegDeclaring(65500, 65500, ImageFormat::kRgb24, true),
       "Picture too large (65500 \u00D7 65500)"},
      {"gray progressive", JpegDeclaring(65500, 65500, ImageFormat::kGray8, true),
       "Picture too large (65500 \u00D7 65500)"},
      {"46000 square", JpegDeclaring(46000, 46000, ImageFormat::kRgb24, true),
       "Picture too large (46000 \u00D7 46000)"},
      {"baseline, wide", JpegDeclaring(65500, 4100, ImageFormat::kRgb24, false),
       "Picture too large (65500 \u00D7 4100)"},
  };
  const JpegCodec codec;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_LT(c.bytes.size(), 1000u);
    for (const ReadOptions& options : {ReadOptions{}, Reduced()}) {
      const test::BoundedResult result = LoadBounded(codec, c.bytes, options);
      EXPECT_TRUE(result.finished) << result.output;
      EXPECT_EQ(result.output, "threw: " + c.message);
    }
  }
}

TEST(DeclaredSize, BmpGiantsAreRefusedFromTheHeaderByBothReaders) {
  BmpSpec rle_top_down;  // 58 bytes: run-length data at 24 bits, stored top down
  rle_top_down.width = 357913940;
  rle_top_down.height = -2;
  rle_top_down.compression = 1;
  rle_top_down.pixels = {2, 7, 0, 1};
  BmpSpec wide;  // 62 bytes: uncompressed, 2 GB of rows
  wide.width = 134217728;
  wide.height = 5;
  wide.pixels.assign(8, 0);
  BmpSpec bit_fields = wide;  // read by the extended reader
  bit_fields.bits = 32;
  BmpSpec large_header = wide;  // a 124-byte header: the extended reader too
  large_header.header_size = 124;
  const Case cases[] = {
      {"RLE8 at 24 bits, top down", BuildBmp(rle_top_down),
       "Picture too large (357913940 \u00D7 2)"},
      {"2 GB of rows", BuildBmp(wide), "Picture too large (134217728 \u00D7 5)"},
      {"32 bits", BuildBmp(bit_fields), "Picture too large (134217728 \u00D7 5)"},
      {"124-byte header", BuildBmp(large_header), "Picture too large (134217728 \u00D7 5)"},
  };
  EXPECT_EQ(cases[0].bytes.size(), 58u);
  EXPECT_EQ(cases[1].bytes.size(), 62u);
  const BmpCodec codec;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test::BoundedResult result = LoadBounded(codec, c.bytes);
    EXPECT_TRUE(result.finished) << result.output;
    EXPECT_EQ(result.output, "threw: " + c.message);
  }
}

// Below the limit nothing changes: the picture is made at its declared size
// and the data that is missing leaves it blank.
TEST(DeclaredSize, PicturesWithinTheLimitStillLoad) {
  BmpSpec short_data;
  short_data.width = 3000;
  short_data.height = -2000;
  short_data.pixels = {1, 2, 3};
  test::BoundedResult result = LoadBounded(BmpCodec(), BuildBmp(short_data));
  EXPECT_TRUE(result.finished);
  EXPECT_EQ(result.output, "loaded 3000 x 2000");

  const Bytes progressive = JpegDeclaring(3000, 2000, ImageFormat::kRgb24, true);
  result = LoadBounded(JpegCodec(), progressive);
  EXPECT_TRUE(result.finished);
  EXPECT_EQ(result.output, "loaded 3000 x 2000");
  result = LoadBounded(JpegCodec(), progressive, Reduced());
  EXPECT_TRUE(result.finished);
  EXPECT_EQ(result.output, "loaded 375 x 250");
}

}  // namespace
}  // namespace corvelle
