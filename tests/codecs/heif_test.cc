// The HEIF codec: HEIC and AVIF files that libheif's own encoders make,
// read upright exactly once, reduced through stored thumbnails, composed
// onto the background, and refused cleanly when damaged or too large.
#include "codecs/heif_codec.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codecs/exif_orientation.h"
#include "image/orientation.h"
#include "image/registry.h"
#include "image/stream.h"
#include "platform/errors.h"
#include "support/error_of.h"
#include "support/exif.h"
#include "support/heif.h"

namespace corvelle {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::HeifPicture;

// Lossy coding moves flat colours a little, most of all at the edges of the
// quadrants, which the checks below stay away from.
constexpr int kLossBound = 24;

HeifPicture QuadrantPicture(int width, int height) {
  HeifPicture picture;
  picture.width = width;
  picture.height = height;
  picture.colour = [width, height](int x, int y) { return test::Quadrants(x, y, width, height); };
  return picture;
}

ReadResult ReadHeif(const Bytes& bytes, Image& image, const ReadOptions& options = {}) {
  MemoryStream stream(bytes);
  return HeifCodec().ReadPicture(stream, image, options, {});
}

// Whether two colours differ by at most `bound` in every channel.
::testing::AssertionResult Near(ColourRGB actual, ColourRGB expected, int bound = kLossBound) {
  for (int shift : {0, 8, 16}) {
    const int a = static_cast<int>((actual >> shift) & 0xFF);
    const int e = static_cast<int>((expected >> shift) & 0xFF);
    if (std::abs(a - e) > bound) {
      char text[64];
      std::snprintf(text, sizeof text, "%06X instead of %06X", actual, expected);
      return ::testing::AssertionFailure() << text;
    }
  }
  return ::testing::AssertionSuccess();
}

// Compares `image` with `expected` at the centre of each quarter of each
// quadrant, away from the edges where lossy coding blurs.
void ExpectLike(const Image& image, const Image& expected) {
  ASSERT_EQ(image.width(), expected.width());
  ASSERT_EQ(image.height(), expected.height());
  for (int i = 1; i < 8; i += 2) {
    for (int j = 1; j < 8; j += 2) {
      const int x = image.width() * i / 8;
      const int y = image.height() * j / 8;
      EXPECT_TRUE(Near(image.GetPixelColour(x, y), expected.GetPixelColour(x, y)))
          << "at (" << x << ", " << y << ")";
    }
  }
}

// The stored picture of `picture` made in `image`, turned as `orientation`
// says.
void MakeShown(const HeifPicture& picture, Orientation orientation, Image& image) {
  Image stored;
  stored.NewImage(picture.width, picture.height, ImageFormat::kRgb24, nullptr, 0, 0);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) stored.SetPixelColour(x, y, picture.colour(x, y));
  OrientImage(stored, image, orientation);
}

TEST(HeifCodec, ReadsHeicAndAvifToTheirColours) {
  for (const heif_compression_format compression : {heif_compression_HEVC, heif_compression_AV1}) {
    SCOPED_TRACE(compression == heif_compression_HEVC ? "HEIC" : "AVIF");
    HeifPicture picture = QuadrantPicture(64, 48);
    picture.compression = compression;
    const Bytes bytes = test::EncodeHeif(picture);
    Image image;
    const ReadResult facts = ReadHeif(bytes, image);
    EXPECT_EQ(facts.size.width, 64);
    EXPECT_EQ(facts.size.height, 48);
    EXPECT_EQ(facts.format, ImageFormat::kRgb24);
    EXPECT_EQ(facts.orientation, Orientation::kUpright);
    EXPECT_EQ(facts.eighths, 8);
    EXPECT_FALSE(facts.transparent);
    EXPECT_TRUE(facts.exif.empty());
    EXPECT_EQ(image.format(), ImageFormat::kRgb24);
    Image expected;
    MakeShown(picture, Orientation::kUpright, expected);
    ExpectLike(image, expected);

    MemoryStream stream(bytes);
    const std::optional<ImageHeader> header = HeifCodec().ReadHeader(stream);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->width, 64);
    EXPECT_EQ(header->height, 48);
    EXPECT_EQ(header->format, ImageFormat::kRgb24);
    EXPECT_TRUE(header->complete);
    EXPECT_FALSE(header->transparent);
  }
}

TEST(HeifCodec, ReadsAFileThatBeginsWithinTheStream) {
  const Bytes heic = test::EncodeHeif(QuadrantPicture(32, 32));
  Bytes bytes = {'j', 'u', 'n', 'k'};
  bytes.insert(bytes.end(), heic.begin(), heic.end());
  MemoryStream stream(bytes);
  stream.SetPosition(4);
  Image image;
  HeifCodec().ReadPicture(stream, image, {}, {});
  EXPECT_EQ(image.width(), 32);
  EXPECT_TRUE(Near(image.GetPixelColour(8, 8), 0xFF0000));
}

// libheif applies the file's rotation and mirroring; the picture comes out
// as it is shown, with nothing left for the caller to turn.
TEST(HeifCodec, TurnsThePictureAsItsTransformationsSay) {
  for (int orientation = 1; orientation <= 8; ++orientation) {
    SCOPED_TRACE(orientation);
    HeifPicture picture = QuadrantPicture(64, 32);
    picture.orientation = orientation;
    Image image;
    const ReadResult facts = ReadHeif(test::EncodeHeif(picture), image);
    Image expected;
    MakeShown(picture, static_cast<Orientation>(orientation), expected);
    ExpectLike(image, expected);
    EXPECT_EQ(facts.size.width, expected.width());
    EXPECT_EQ(facts.size.height, expected.height());
    EXPECT_EQ(facts.orientation, Orientation::kUpright);
  }
}

// As phones write them: the picture stored on its side with a rotation
// property, and an Exif block that records the same turn. It is turned once;
// the block is handed on as stored (for its dates), its orientation unused.
TEST(HeifCodec, AnExifOrientationInsideIsNotAppliedAgain) {
  HeifPicture picture = QuadrantPicture(64, 32);
  picture.orientation = 6;
  picture.exif = test::OrientationExif(6);
  Image image;
  const ReadResult facts = ReadHeif(test::EncodeHeif(picture), image);
  EXPECT_EQ(facts.orientation, Orientation::kUpright);
  EXPECT_EQ(facts.exif, picture.exif);
  EXPECT_EQ(ExifOrientation(facts.exif.data(), facts.exif.size()), Orientation::kTurnedRight);
  Image expected;
  MakeShown(picture, Orientation::kTurnedRight, expected);
  ExpectLike(image, expected);
  EXPECT_EQ(facts.size.width, 32);
  EXPECT_EQ(facts.size.height, 64);
}

TEST(HeifCodec, ComposesTransparentPixelsOntoTheBackground) {
  for (const heif_compression_format compression : {heif_compression_HEVC, heif_compression_AV1}) {
    SCOPED_TRACE(compression == heif_compression_HEVC ? "HEIC" : "AVIF");
    HeifPicture picture = QuadrantPicture(64, 64);
    picture.compression = compression;
    // The left half clear, the right half opaque.
    picture.alpha = [](int x, int) { return static_cast<std::uint8_t>(x < 32 ? 0 : 255); };
    const Bytes bytes = test::EncodeHeif(picture);
    // The header alone tells of the alpha channel.
    MemoryStream stream(bytes);
    const std::optional<ImageHeader> header = HeifCodec().ReadHeader(stream);
    ASSERT_TRUE(header.has_value());
    EXPECT_TRUE(header->transparent);
    for (const ColourRGB background : {ColourRGB{0xFFFFFF}, ColourRGB{0x123456}}) {
      ReadOptions options;
      options.background = background;
      Image image;
      const ReadResult facts = ReadHeif(bytes, image, options);
      EXPECT_TRUE(facts.transparent);
      EXPECT_TRUE(Near(image.GetPixelColour(8, 8), background));
      EXPECT_TRUE(Near(image.GetPixelColour(8, 56), background));
      EXPECT_TRUE(Near(image.GetPixelColour(56, 8), 0x00FF00));
      EXPECT_TRUE(Near(image.GetPixelColour(56, 56), 0xFFFFFF));
    }
  }
  // Opaque alpha everywhere is no transparency.
  HeifPicture opaque = QuadrantPicture(32, 32);
  opaque.alpha = [](int, int) { return std::uint8_t{255}; };
  Image image;
  EXPECT_FALSE(ReadHeif(test::EncodeHeif(opaque), image).transparent);
}

ReadOptions Target(PictureSize size, PictureSize* asked_with = nullptr) {
  ReadOptions options;
  options.target_size = [size, asked_with](const ReadResult& facts) {
    if (asked_with) *asked_with = facts.size;
    return size;
  };
  return options;
}

// The stored thumbnail (here 64 x 48 of 256 x 192) serves a target that it
// covers twice over; a larger target takes the whole picture.
TEST(HeifCodec, TakesTheStoredThumbnailWhenItCoversTwiceTheTarget) {
  HeifPicture picture = QuadrantPicture(256, 192);
  picture.thumbnail_box = 64;
  const Bytes bytes = test::EncodeHeif(picture);
  struct Case {
    PictureSize target;
    int width;  // of the image read
    int eighths;
  };
  const Case cases[] = {{{20, 15}, 64, 2}, {{32, 24}, 64, 2}, {{33, 24}, 256, 8},
                        {{0, 0}, 256, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.target.width) + " x " + std::to_string(c.target.height));
    PictureSize asked_with;
    Image image;
    const ReadResult facts = ReadHeif(bytes, image, Target(c.target, &asked_with));
    EXPECT_EQ(asked_with.width, 256);
    EXPECT_EQ(image.width(), c.width);
    EXPECT_EQ(image.height(), c.width * 3 / 4);
    EXPECT_EQ(facts.eighths, c.eighths);
    EXPECT_EQ(facts.size.width, 256);  // always the whole picture's
    EXPECT_EQ(facts.size.height, 192);
    Image expected;
    MakeShown(QuadrantPicture(c.width, c.width * 3 / 4), Orientation::kUpright, expected);
    ExpectLike(image, expected);
  }
  // Without a target size nothing asks for less.
  Image image;
  EXPECT_EQ(ReadHeif(bytes, image).eighths, 8);
  EXPECT_EQ(image.width(), 256);
}

// Encoders cut a thumbnail's sides down to even numbers for its subsampled
// colour: 256 x 143 gets a thumbnail of 64 x 34 rather than 64 x 35.75. It
// still has the picture's proportions and serves.
TEST(HeifCodec, TakesAThumbnailWhoseSidesTheEncoderMadeEven) {
  HeifPicture picture = QuadrantPicture(256, 143);
  picture.thumbnail_box = 64;
  Image image;
  const ReadResult facts = ReadHeif(test::EncodeHeif(picture), image, Target({32, 17}));
  EXPECT_EQ(facts.eighths, 2);
  EXPECT_EQ(image.width(), 64);
  EXPECT_LE(image.height(), 35);
  EXPECT_GE(image.height(), 34);
}

TEST(HeifCodec, AThumbnailIsTurnedLikeItsPicture) {
  HeifPicture picture = QuadrantPicture(256, 128);
  picture.orientation = 8;
  picture.thumbnail_box = 64;
  Image image;
  const ReadResult facts = ReadHeif(test::EncodeHeif(picture), image, Target({10, 20}));
  EXPECT_EQ(facts.size.width, 128);
  EXPECT_EQ(facts.size.height, 256);
  ASSERT_EQ(image.width(), 32);
  ASSERT_EQ(image.height(), 64);
  HeifPicture small = QuadrantPicture(64, 32);
  Image expected;
  MakeShown(small, Orientation::kTurnedLeft, expected);
  ExpectLike(image, expected);
}

TEST(HeifCodec, RefusesAPictureAboveTheLimitFromItsHeader) {
  const Bytes bytes = test::EncodeHeif(QuadrantPicture(64, 32));
  ReadOptions options;
  options.max_pixels = 64 * 32;
  Image image;
  ReadHeif(bytes, image, options);
  EXPECT_EQ(image.width(), 64);

  options.max_pixels = 64 * 32 - 1;
  image.NewImage(2, 2, ImageFormat::kGray8, nullptr, 96, 96);
  EXPECT_EQ(test::ErrorOf<PictureTooLargeError>([&] { ReadHeif(bytes, image, options); }),
            "Picture too large (64 \u00D7 32)");
  EXPECT_EQ(image.width(), 2);  // nothing was made of it

  // A file declaring a giant is refused by its size before anything is
  // decoded, whatever the limit.
  const Bytes giant = test::WithDeclaredSize(bytes, 65000, 65000);
  EXPECT_EQ(test::ErrorOf<PictureTooLargeError>([&] { ReadHeif(giant, image); }),
            "Picture too large (65000 \u00D7 65000)");
  options.max_pixels = std::int64_t{1} << 40;
  EXPECT_EQ(test::ErrorOf<PictureTooLargeError>([&] { ReadHeif(giant, image, options); }),
            "Picture too large (65000 \u00D7 65000)");
  EXPECT_EQ(image.width(), 2);
}

// Broken data fails with HeifError and libheif's reason, silently; the
// header of such data is nothing.
TEST(HeifCodec, DamagedFilesFailWithTheirReason) {
  const Bytes bytes = test::EncodeHeif(QuadrantPicture(64, 32));
  struct Case {
    const char* name;
    Bytes data;
    const char* message;
  };
  const Case cases[] = {
      {"empty", {}, "Cannot read HEIF file: Invalid input: No 'ftyp' box"},
      {"not HEIF", Bytes(100, 'x'), "Cannot read HEIF file: Invalid input: No 'ftyp' box"},
      {"cut short", Bytes(bytes.begin(), bytes.end() - 10), nullptr},
      {"cut in half", Bytes(bytes.begin(), bytes.begin() + bytes.size() / 2), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image image;
    ::testing::internal::CaptureStderr();
    const std::string error = test::ErrorOf<HeifError>([&] { ReadHeif(c.data, image); });
    MemoryStream stream(c.data);
    const std::optional<ImageHeader> header = HeifCodec().ReadHeader(stream);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    if (c.message != nullptr) {
      EXPECT_EQ(error, c.message);
    } else {
      EXPECT_EQ(error.rfind("Cannot read HEIF file: ", 0), 0u) << error;
      EXPECT_GT(error.size(), 24u) << error;
      EXPECT_EQ(error.find('\n'), std::string::npos) << error;  // one line
    }
    EXPECT_FALSE(header.has_value());
  }
}

// Damage inside the coded picture: each read either gives a picture of the
// declared size or fails with HeifError; nothing is printed.
TEST(HeifCodec, CorruptedPictureDataFailsCleanly) {
  for (const heif_compression_format compression : {heif_compression_HEVC, heif_compression_AV1}) {
    HeifPicture picture = QuadrantPicture(64, 32);
    picture.compression = compression;
    const Bytes bytes = test::EncodeHeif(picture);
    for (std::size_t step = 1; step <= 64; step *= 4) {
      Bytes damaged = bytes;
      for (std::size_t i = damaged.size() / 2; i < damaged.size(); i += step) damaged[i] ^= 0x5A;
      Image image;
      ::testing::internal::CaptureStderr();
      try {
        ReadHeif(damaged, image);
        EXPECT_EQ(image.width(), 64);
      } catch (const HeifError&) {
      } catch (const PictureTooLargeError&) {
      }
      EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << step;
    }
  }
}

class FailingReadStream : public MemoryStream {
 public:
  FailingReadStream(Bytes bytes, std::int64_t limit) : MemoryStream(std::move(bytes)), limit_(limit) {}
  std::size_t Read(void* buffer, std::size_t count) override {
    if (Position() + static_cast<std::int64_t>(count) > limit_)
      throw FileError("Input/output error", 5);
    return MemoryStream::Read(buffer, count);
  }

 private:
  std::int64_t limit_;
};

TEST(HeifCodec, StreamErrorsReachTheCallerUnchanged) {
  const Bytes bytes = test::EncodeHeif(QuadrantPicture(64, 32));
  for (const std::int64_t limit : {std::int64_t{0}, std::int64_t{100},
                                   static_cast<std::int64_t>(bytes.size()) - 20}) {
    SCOPED_TRACE(limit);
    FailingReadStream stream(bytes, limit);
    Image image;
    EXPECT_EQ(test::ErrorOf<FileError>([&] { HeifCodec().ReadPicture(stream, image, {}, {}); }),
              "Input/output error");
  }
  FailingReadStream stream(bytes, 100);
  EXPECT_EQ(test::ErrorOf<FileError>([&] { HeifCodec().ReadHeader(stream); }),
            "Input/output error");
}

TEST(HeifCodec, KnowsItsFilesAndDoesNotWriteThem) {
  HeifPicture avif = QuadrantPicture(16, 16);
  avif.compression = heif_compression_AV1;
  for (const Bytes& bytes : {test::EncodeHeif(QuadrantPicture(16, 16)), test::EncodeHeif(avif)}) {
    MemoryStream stream(bytes);
    stream.SetPosition(0);
    EXPECT_TRUE(HeifCodec().CanRead(stream));
    EXPECT_EQ(stream.Position(), 0);
  }
  for (const Bytes& bytes : {Bytes{}, Bytes{'I', 'I', 42, 0, 8, 0, 0, 0}, Bytes(64, 0)}) {
    MemoryStream stream(bytes);
    EXPECT_FALSE(HeifCodec().CanRead(stream));
  }

  for (const char* name : {"a.heic", "b.HEIF", "c.avif"}) {
    const std::shared_ptr<const Codec> codec = FindCodec(name);
    ASSERT_NE(codec, nullptr) << name;
    EXPECT_NE(dynamic_cast<const HeifCodec*>(codec.get()), nullptr) << name;
    EXPECT_FALSE(codec->CanWrite());
  }
  Image image;
  image.NewImage(2, 2, ImageFormat::kRgb24, nullptr, 96, 96);
  MemoryStream stream;
  EXPECT_EQ(test::ErrorOf<ImageError>([&] { HeifCodec().Write(image, stream, {}); }),
            "Writing HEIF files is not supported");
  EXPECT_EQ(stream.Size(), 0);
}

}  // namespace
}  // namespace corvelle
