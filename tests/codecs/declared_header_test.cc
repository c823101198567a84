#include "codecs/declared_header.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codecs/jpeg_codec.h"
#include "image/registry.h"
#include "image/stream.h"
#include "platform/errors.h"
#include "support/exif.h"
#include "support/heif.h"
#include "support/tiff.h"

namespace corvelle {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes SmallJpeg(int width, int height) {
  Image image;
  image.NewImage(width, height, ImageFormat::kRgb24, nullptr, 72, 72);
  image.Fill(0x4080C0);
  MemoryStream stream;
  JpegCodec().Write(image, stream, {});
  return stream.Data();
}

// `jpeg` with `bytes` inserted before its first marker of kind `marker`.
Bytes InsertedBefore(Bytes jpeg, std::uint8_t marker, const Bytes& bytes) {
  for (std::size_t at = 2; at + 1 < jpeg.size(); ++at) {
    if (jpeg[at] == 0xFF && jpeg[at + 1] == marker) {
      jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin(), bytes.end());
      break;
    }
  }
  return jpeg;
}

// `jpeg` with the byte `offset` bytes into its frame header set to `value`.
Bytes FrameChanged(Bytes jpeg, std::size_t offset, std::uint8_t value) {
  const std::uint8_t frame[] = {0xFF, 0xC0};
  const auto at = std::search(jpeg.begin(), jpeg.end(), frame, frame + 2);
  at[static_cast<std::ptrdiff_t>(offset)] = value;
  return jpeg;
}

DeclaredHeader Declared(const Bytes& bytes) {
  MemoryStream stream(bytes);
  return ReadDeclaredHeader(stream);
}

// A stream whose reads fail from `limit` on, and which counts what it gave.
class CountingStream : public MemoryStream {
 public:
  explicit CountingStream(Bytes bytes, std::int64_t limit = INT64_MAX)
      : MemoryStream(std::move(bytes)), limit_(limit) {}
  std::size_t Read(void* buffer, std::size_t count) override {
    if (Position() >= limit_) throw FileError("Input/output error", 5);
    const std::size_t read =
        MemoryStream::Read(buffer, std::min<std::size_t>(count, limit_ - Position()));
    bytes_read_ += read;
    return read;
  }
  std::size_t bytes_read() const { return bytes_read_; }

 private:
  std::int64_t limit_;
  std::size_t bytes_read_ = 0;
};

// The size a JPEG declares is the one decoding gives, whatever libjpeg
// passes over on its way to the frame header.
TEST(DeclaredHeader, JpegSizeIsTheOneDecodingGives) {
  const Bytes jpeg = SmallJpeg(33, 17);
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"plain", jpeg},
      {"a stray byte before a marker", InsertedBefore(jpeg, 0xC0, {'x'})},
      {"a stuffed zero between segments", InsertedBefore(jpeg, 0xC0, {0xFF, 0x00})},
      {"fill bytes before a marker", InsertedBefore(jpeg, 0xC0, {0xFF, 0xFF})},
      {"a segment length below 2", InsertedBefore(jpeg, 0xE0, {0xFF, 0xE0, 0x00, 0x01})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Image image;
    MemoryStream stream(c.bytes);
    JpegCodec().Read(stream, image, {});
    stream.SetPosition(0);
    const std::optional<ImageHeader> header = JpegCodec().ReadHeader(stream);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->width, image.width());
    const DeclaredHeader declared = Declared(c.bytes);
    EXPECT_EQ(declared.width, 33u);
    EXPECT_EQ(declared.height, 17u);
    EXPECT_EQ(image.width(), 33);
    EXPECT_EQ(image.height(), 17);
  }
}

// What decoding refuses is declared as far as libjpeg read it: a lossless
// frame not at all (libjpeg refuses it at its marker), a 12-bit frame with
// its size (refused at the scan), a CMYK one with its size.
TEST(DeclaredHeader, FramesThatDecodingRefuses) {
  const Bytes jpeg = SmallJpeg(33, 17);
  const struct {
    const char* name;
    Bytes bytes;
    std::string message;
    std::uint32_t width;
  } cases[] = {
      {"lossless", FrameChanged(jpeg, 1, 0xC3), "Unsupported JPEG process: SOF type 0xc3", 0},
      {"hierarchical", FrameChanged(jpeg, 1, 0xC5), "Unsupported JPEG process: SOF type 0xc5", 0},
      {"12-bit", FrameChanged(jpeg, 4, 12), "Unsupported JPEG data precision 12", 33},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryStream stream(c.bytes);
    Image image;
    try {
      JpegCodec().Read(stream, image, {});
      ADD_FAILURE() << "no error";
    } catch (const JpegError& error) {
      EXPECT_EQ(error.what(), c.message);
    }
    stream.SetPosition(0);
    EXPECT_EQ(JpegCodec().ReadHeader(stream), std::nullopt);
    EXPECT_EQ(Declared(c.bytes).width, c.width);
  }
}

// The first Exif block counts when it was read whole; data that ends or
// fails inside a segment keeps what came before it.
TEST(DeclaredHeader, JpegExifBlockAndDamage) {
  const test::ExifBytes exif = test::OrientationExif(6);
  const Bytes jpeg = test::WithExif(test::WithExif(SmallJpeg(300, 6), test::OrientationExif(3)), exif);
  const DeclaredHeader whole = Declared(jpeg);
  EXPECT_EQ(whole.exif, exif);
  EXPECT_EQ(whole.width, 300u);

  const std::size_t exif_end = 20 + 4 + exif.size();  // after the JFIF segment
  const std::uint8_t frame[] = {0xFF, 0xC0};
  const std::size_t frame_at =
      static_cast<std::size_t>(std::search(jpeg.begin(), jpeg.end(), frame, frame + 2) - jpeg.begin());
  const struct {
    const char* name;
    std::size_t end;
    bool exif;
    std::uint32_t width;
  } cases[] = {
      {"inside the Exif block", exif_end - 1, false, 0},
      {"after the Exif block", exif_end, true, 0},
      {"inside the frame's width", frame_at + 8, true, 0},
      {"after the frame's size", frame_at + 9, true, 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes expected_exif = c.exif ? exif : Bytes{};
    const DeclaredHeader cut = Declared(Bytes(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(c.end)));
    EXPECT_EQ(cut.exif, expected_exif);
    EXPECT_EQ(cut.width, c.width);
    CountingStream failing(jpeg, static_cast<std::int64_t>(c.end));
    const DeclaredHeader failed = ReadDeclaredHeader(failing);
    EXPECT_EQ(failed.exif, expected_exif);
    EXPECT_EQ(failed.width, c.width);
  }
}

// Both header readings stop at the first scan, however long the file: a
// tree of large pictures is checked by reading a few blocks of each.
TEST(DeclaredHeader, HeaderReadingsReadOnlyTheHeader) {
  Bytes jpeg = SmallJpeg(64, 48);
  jpeg.insert(jpeg.end() - 2, std::size_t{10} << 20, 0);  // 10 MB of scan data
  CountingStream declared_stream(jpeg);
  EXPECT_EQ(ReadDeclaredHeader(declared_stream).width, 64u);
  EXPECT_LE(declared_stream.bytes_read(), 2u * 4096);
  CountingStream header_stream(jpeg);
  const std::optional<ImageHeader> header = JpegCodec().ReadHeader(header_stream);
  ASSERT_TRUE(header.has_value());
  EXPECT_TRUE(header->complete);
  EXPECT_LE(header_stream.bytes_read(), 2u * 4096);
}

TEST(DeclaredHeader, OtherDataDeclaresNothing) {
  const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (const Bytes& other : {Bytes{}, Bytes{0xFF}, Bytes{0xFF, 0xD8}, png}) {
    const DeclaredHeader nothing = Declared(other);
    EXPECT_EQ(nothing.width, 0u);
    EXPECT_EQ(nothing.height, 0u);
    EXPECT_TRUE(nothing.exif.empty());
  }
}

// Pictures of the newer formats as their own writers make them, each with
// the size it declares.
struct Sample {
  const char* name;
  Bytes bytes;
  std::uint32_t width;
  std::uint32_t height;
};

Bytes Written(const char* extension, int width, int height) {
  Image image;
  image.NewImage(width, height, ImageFormat::kRgb24, nullptr, 72, 72);
  image.Fill(0x4080C0);
  MemoryStream stream;
  CodecForFile(std::string("x") + extension)->Write(image, stream, {});
  return stream.Data();
}

std::vector<Sample> Samples() {
  test::TiffSpec tiff{.width = 30, .height = 20};
  tiff.samples.assign(30 * 20 * 3, 0x80);
  test::HeifPicture heif;
  heif.width = 64;
  heif.height = 48;
  heif.colour = [](int, int) { return 0x336699u; };
  // A GIF of a 5 x 4 screen: no colour table, one frame of 1 x 1.
  const Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 5, 0, 4, 0, 0, 0, 0, 0x2C, 0, 0, 0, 0, 1,
                     0, 1, 0, 0, 2, 2, 0x44, 1, 0, 0x3B};
  return {{"PNG", Written(".png", 33, 17), 33, 17},
          {"WebP", Written(".webp", 33, 17), 33, 17},
          {"GIF", gif, 5, 4},
          {"TIFF", test::WriteTiff(tiff), 30, 20},
          {"HEIC", test::EncodeHeif(heif), 64, 48}};
}

// Every prefix of a file and every byte of it made 0xFF or 0 give what
// they give, but never fail: the reading trusts no count and no offset.
TEST(DeclaredHeader, NewerFormatsNeverFailOnDamage) {
  for (const Sample& sample : Samples()) {
    SCOPED_TRACE(sample.name);
    const DeclaredHeader whole = Declared(sample.bytes);
    EXPECT_EQ(whole.width, sample.width);
    EXPECT_EQ(whole.height, sample.height);
    for (std::size_t size = 0; size < sample.bytes.size(); ++size)
      Declared(Bytes(sample.bytes.begin(), sample.bytes.begin() + static_cast<std::ptrdiff_t>(size)));
    for (std::size_t at = 0; at < std::min<std::size_t>(sample.bytes.size(), 600); ++at) {
      for (const std::uint8_t value : {std::uint8_t{0xFF}, std::uint8_t{0}}) {
        Bytes changed = sample.bytes;
        changed[at] = value;
        Declared(changed);
      }
    }
    // A stream that fails part-way ends the data there.
    for (const std::int64_t limit : {0, 8, 20, 100}) {
      CountingStream failing(sample.bytes, limit);
      ReadDeclaredHeader(failing);
    }
  }
}

// However much picture data follows, only the header is read.
TEST(DeclaredHeader, NewerFormatsReadOnlyTheirHeaders) {
  for (const Sample& sample : Samples()) {
    SCOPED_TRACE(sample.name);
    Bytes padded = sample.bytes;
    padded.insert(padded.end(), std::size_t{8} << 20, 0);
    CountingStream stream(padded);
    const DeclaredHeader header = ReadDeclaredHeader(stream);
    EXPECT_EQ(header.width, sample.width);
    EXPECT_LE(stream.bytes_read(), 64u * 1024);
  }
}

}  // namespace
}  // namespace corvelle
