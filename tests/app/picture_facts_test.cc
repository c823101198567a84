/*
 * Tests that picture facts (size, date taken, make, model, exposure, aperture, ISO and focal
 * length) are read from the bytes alone, for JPEG, BMP, PNG, WebP, GIF, TIFF and HEIF input. Each
 * test builds pictures in memory from small header helpers and compares the result of
 * PictureFactsOf with an expected PictureFacts. Most tests are tables of name, bytes and facts,
 * checked in a loop under SCOPED_TRACE. The Exif fields from CameraIfd0 and CameraExifIfd are
 * meant to read back as CameraFacts. The file test checks that ReadPictureFacts picks the format
 * by content, and gives empty facts for anything that is not a readable regular file.
 */
#include "app/picture_facts.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/exif_builder.h"
#include "support/files.h"
#include "support/heif.h"
#include "support/pictures.h"
#include "support/temp_dir.h"

namespace corvelle {
namespace {

using test::AsciiField;
using test::ExifBuilder;
using test::RationalField;
using test::ShortField;

const std::string kSoi("\xFF\xD8", 2);
const std::string kApp0("\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 18);

// Big-endian 16 bits, high byte first: Be16(17) gives the bytes 0x00, 0x11, the way JPEG segment
// lengths are stored.
std::string Be16(unsigned v) { return {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)}; }
std::string Le16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
// Little-endian 32 bits as two little-endian halves, low half first: Le32(0x12345678) gives 78 56
// 34 12.
std::string Le32(std::uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }

// A start-of-frame segment of the given kind and precision for three
// components, then the start of the scan.
std::string Frame(unsigned width, unsigned height, char marker = '\xC0', char precision = 8) {
  // The length 17 counts itself (2), precision (1), height (2), width (2), the component count (1)
  // and three 3-byte component entries (9). Height comes before width, so the first 9 bytes end
  // exactly after the width, which the cut cases below rely on.
  return std::string("\xFF", 1) + marker + Be16(17) + precision + Be16(height) + Be16(width) +
         '\x03' + std::string(9, '\x01') + "\xFF\xDA";
}

// The Exif fields of IFD0 whose values CameraFacts expects as make and model.
std::vector<test::ExifField> CameraIfd0() {
  return {AsciiField(0x010F, "Canon"), AsciiField(0x0110, "Canon EOS 5D")};
}
// The Exif sub-IFD fields whose values CameraFacts expects, in the same order as its exposure,
// aperture, ISO, date and focal length.
std::vector<test::ExifField> CameraExifIfd() {
  return {RationalField(0x829A, 1, 250), RationalField(0x829D, 56, 10), ShortField(0x8827, 100),
          AsciiField(0x9003, "2024:05:01 14:03:22"), RationalField(0x920A, 50, 1)};
}

// The facts expected when both CameraIfd0 and CameraExifIfd were read, with the given frame size.
PictureFacts CameraFacts(std::uint32_t width, std::uint32_t height) {
  PictureFacts facts;
  facts.width = width;
  facts.height = height;
  facts.taken = "2024:05:01 14:03:22";
  facts.make = "Canon";
  facts.model = "Canon EOS 5D";
  facts.exposure_time = ExifFraction{1, 250};
  facts.f_number = ExifFraction{56, 10};
  facts.iso = 100;
  facts.focal_length = ExifFraction{50, 1};
  return facts;
}

// For cases where the Exif block was read but the frame never yielded a size.
PictureFacts WithoutSize(PictureFacts facts) {
  facts.width.reset();
  facts.height.reset();
  return facts;
}

PictureFacts SizeOnly(std::uint32_t width, std::uint32_t height) {
  PictureFacts facts;
  facts.width = width;
  facts.height = height;
  return facts;
}

TEST(PictureFacts, JpegHeadersAndExifBlocks) {
  ExifBuilder little(false), big(true);
  const std::string camera = little.Segment(CameraIfd0(), CameraExifIfd());
  // An XMP APP1 segment with no payload: the namespace string (28 bytes) plus its terminating zero
  // make 29, and the length adds its own 2 bytes.
  const std::string xmp = "\xFF\xE1" + Be16(2 + 29) + "http://ns.adobe.com/xap/1.0/" + '\0';

  PictureFacts unknowns;
  unknowns.make = "NIKON";
  unknowns.taken = "2023:01:02 03:04:05";  // the digitised date stands in
  PictureFacts size_and_make = SizeOnly(3, 2);
  size_and_make.make = "NIKON";

  struct Case {
    const char* name;
    std::string bytes;
    PictureFacts facts;
  };
  // In "unknown and empty values", the padded make is trimmed to NIKON and the blank model is
  // dropped. The zero date, ISO 0, a zero denominator or numerator, and the zero frame width are
  // all dropped too. In the cut cases, 8 bytes of Frame end inside the width and 9 end just after
  // it. An Exif block before the cut still counts.
  const Case cases[] = {
      {"little-endian Exif", kSoi + kApp0 + camera + Frame(640, 480), CameraFacts(640, 480)},
      {"big-endian Exif", kSoi + big.Segment(CameraIfd0(), CameraExifIfd()) + Frame(640, 480),
       CameraFacts(640, 480)},
      {"XMP before Exif", kSoi + xmp + camera + Frame(7, 9), CameraFacts(7, 9)},
      {"only the first Exif block counts",
       kSoi + camera + little.Segment({AsciiField(0x010F, "Other")}, {}) + Frame(1, 1),
       CameraFacts(1, 1)},
      {"unknown and empty values are left out",
       kSoi +
           little.Segment({AsciiField(0x010F, std::string("\tNIKON \0junk", 12)), AsciiField(0x0110, "   ")},
                          {AsciiField(0x9003, "0000:00:00 00:00:00"),
                           AsciiField(0x9004, "2023:01:02 03:04:05"), ShortField(0x8827, 0),
                           RationalField(0x829A, 1, 0), RationalField(0x829D, 0, 10),
                           RationalField(0x920A, 0, 1)}) +
           Frame(0, 5),
       unknowns},
      {"a field of the wrong type is left out",
       kSoi + little.Segment({AsciiField(0x010F, "NIKON")}, {AsciiField(0x829A, "1/250")}) +
           Frame(3, 2),
       size_and_make},
      {"fill bytes and marker-only segments before a progressive frame",
       kSoi + "\xFF\xFF\xFF\x01\xFF\xD0" + Frame(4000, 3000, '\xC2'), SizeOnly(4000, 3000)},
      {"height left to a DNL segment", kSoi + Frame(10, 0), {}},
      {"start of scan before any frame", kSoi + "\xFF\xDA" + Be16(2) + Frame(5, 5), {}},
      {"cut inside a segment", kSoi + camera.substr(0, 40), {}},
      {"cut inside the frame's width", kSoi + camera + Frame(640, 480).substr(0, 8),
       WithoutSize(CameraFacts(1, 1))},
      {"cut after the frame's size", kSoi + Frame(640, 480).substr(0, 9), SizeOnly(640, 480)},
      // What libjpeg passes over, as it does when it decodes the file.
      {"a segment length below 2", kSoi + "\xFF\xE0" + Be16(1) + Frame(5, 5), SizeOnly(5, 5)},
      {"no marker where one belongs", kSoi + "x" + Frame(5, 5), SizeOnly(5, 5)},
      {"a stuffed zero between segments", kSoi + std::string("\xFF\x00", 2) + Frame(5, 5),
       SizeOnly(5, 5)},
      // libjpeg refuses lossless and hierarchical frames at their marker,
      // before their size; a 12-bit frame it reads, and refuses at its scan.
      {"lossless frame", kSoi + camera + Frame(640, 480, '\xC3'), WithoutSize(CameraFacts(1, 1))},
      {"hierarchical frame", kSoi + Frame(640, 480, '\xC5'), {}},
      {"12-bit frame", kSoi + Frame(640, 480, '\xC1', 12), SizeOnly(640, 480)},
      {"an Exif block that libexif cannot make sense of",
       kSoi + "\xFF\xE1" + Be16(2 + 10) + std::string("Exif\0\0MM\0\x2A", 10) + Frame(2, 2),
       SizeOnly(2, 2)},
      {"not a picture", "GIF89a", {}},
      {"empty", "", {}},
  };
  // SCOPED_TRACE tags any failure with the case name, since all cases share one EXPECT_EQ.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PictureFactsOf(c.bytes), c.facts);
  }
}

TEST(PictureFacts, BmpHeaders) {
  // A 14-byte file header. Its three zero words have no effect on the expected facts, which come
  // from the info header that follows.
  const std::string file_header = "BM" + Le32(0) + Le32(0) + Le32(0);
  struct Case {
    const char* name;
    std::string bytes;
    PictureFacts facts;
  };
  // Only the header size, width and height are needed. The 124-byte case ends right after its
  // height and still gives a size. A negative height means rows stored top-down, so -7 reads as 7.
  // 0x80000000, the most negative 32-bit height, still fits as an unsigned magnitude. A zero or
  // negative width, an unknown header size or a missing height gives empty facts.
  const Case cases[] = {
      {"40-byte header", file_header + Le32(40) + Le32(640) + Le32(480) + std::string(28, '\0'),
       SizeOnly(640, 480)},
      {"rows top-down", file_header + Le32(124) + Le32(3) + Le32(static_cast<std::uint32_t>(-7)),
       SizeOnly(3, 7)},
      {"OS/2 1.x header", file_header + Le32(12) + Le16(65535) + Le16(2), SizeOnly(65535, 2)},
      {"OS/2 bitmap array", "BA" + std::string(12, '\0') + file_header + Le32(40) + Le32(5) + Le32(6),
       SizeOnly(5, 6)},
      {"no width", file_header + Le32(40) + Le32(0) + Le32(6), {}},
      {"a negative width", file_header + Le32(40) + Le32(static_cast<std::uint32_t>(-5)) + Le32(6), {}},
      {"the smallest height", file_header + Le32(40) + Le32(1) + Le32(0x80000000u),
       SizeOnly(1, 0x80000000u)},
      {"an unknown header size", file_header + Le32(8) + Le32(5) + Le32(6), {}},
      {"cut short", file_header + Le32(40) + Le32(5), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PictureFactsOf(c.bytes), c.facts);
  }
}

// The format is chosen by the file's signature, not its extension. JPEG bytes named .bmp still
// give their full Exif facts.
TEST(PictureFacts, FilesAreReadByTheirSignature) {
  test::TempDir dir;
  // A real JPEG with an Exif block spliced in, named as a BMP.
  test::WritePicture(dir / "photo.jpg", 33, 17, ImageFormat::kRgb24);
  const std::string jpeg = test::ReadFile(dir / "photo.jpg");
  test::WriteFile(dir / "photo.bmp",
                  test::WithSegment(jpeg, ExifBuilder(false).Segment(CameraIfd0(), CameraExifIfd())));
  EXPECT_EQ(ReadPictureFacts(dir / "photo.bmp"), CameraFacts(33, 17));
  // The unspliced JPEG has no Exif block, so only its size comes back.
  EXPECT_EQ(ReadPictureFacts(dir / "photo.jpg"), SizeOnly(33, 17));

  test::WritePicture(dir / "small.bmp", 5, 3, ImageFormat::kPalette4);
  EXPECT_EQ(ReadPictureFacts(dir / "small.bmp"), SizeOnly(5, 3));

  // A missing file gives empty facts, not an error.
  EXPECT_EQ(ReadPictureFacts(dir / "missing.jpg"), PictureFacts());
  EXPECT_EQ(ReadPictureFacts(dir.path()), PictureFacts());  // a folder
  // A FIFO named like a picture gives nothing, and does not wait for a writer.
  ASSERT_EQ(mkfifo((dir / "pipe.jpg").c_str(), 0644), 0);
  EXPECT_EQ(ReadPictureFacts(dir / "pipe.jpg"), PictureFacts());
}

// Big-endian 32 bits as two big-endian halves, as PNG chunk lengths and IHDR sizes are stored.
std::string Be32(std::uint32_t v) { return Be16(v >> 16) + Be16(v & 0xFFFF); }
// Three bytes, low first, as WebP's extended header stores canvas sizes.
std::string Le24(std::uint32_t v) { return Le16(v & 0xFFFF) + static_cast<char>(v >> 16); }

// A PNG chunk; the reading of the header checks no CRC.
std::string PngChunk(const std::string& type, const std::string& data) {
  // Length, type, data and a 4-byte filler where the CRC belongs, which the expected facts show is
  // ignored.
  return Be32(static_cast<std::uint32_t>(data.size())) + type + data + "CRC!";
}
std::string Png(unsigned width, unsigned height, const std::string& before_data,
                const std::string& after_data = {}) {
  // The 8-byte signature, an IHDR with width, height and five more header bytes, then before_data
  // ahead of IDAT and after_data after it. The "after its data" case shows an eXIf placed after
  // IDAT is not read.
  return std::string("\x89PNG\r\n\x1A\n", 8) +
         PngChunk("IHDR", Be32(width) + Be32(height) + std::string("\x08\x02\0\0\0", 5)) +
         before_data + PngChunk("IDAT", "xx") + after_data + PngChunk("IEND", "");
}

// A WebP chunk, padded to an even length.
std::string WebpChunk(const std::string& tag, const std::string& data) {
  // The size field holds the unpadded length. Five data bytes give a size of 5, one pad byte and
  // 14 bytes in all.
  return tag + Le32(static_cast<std::uint32_t>(data.size())) + data +
         (data.size() % 2 ? std::string(1, '\0') : "");
}
std::string Webp(const std::string& chunks) {
  // The RIFF size counts the 4-byte "WEBP" tag plus every chunk.
  return "RIFF" + Le32(static_cast<std::uint32_t>(4 + chunks.size())) + "WEBP" + chunks;
}
std::string Vp8(unsigned width, unsigned height) {
  // Three frame-tag bytes and the 3-byte start code, then 16-bit little-endian width and height.
  return WebpChunk("VP8 ", std::string("\0\0\0\x9D\x01\x2A", 6) + Le16(width) + Le16(height));
}

// The newer formats: each declares its size where its header keeps it, and
// its Exif block where the format has a place for one.
TEST(PictureFacts, NewerFormatsHeadersAndExifBlocks) {
  ExifBuilder little(false), big(true);
  // The TIFF data of an Exif block, as PNG's and WebP's chunks hold it.
  const std::string tiff_data = little.Segment(CameraIfd0(), CameraExifIfd()).substr(10);
  const std::string exif_block = little.Segment(CameraIfd0(), CameraExifIfd()).substr(4);
  // A TIFF picture whose directories hold the camera's facts.
  std::vector<test::ExifField> first = {ShortField(256, 640), ShortField(257, 480)};
  const std::vector<test::ExifField> camera = CameraIfd0();
  first.insert(first.end(), camera.begin(), camera.end());
  const std::string tiff_little = ExifBuilder(false).Segment(first, CameraExifIfd()).substr(10);
  const std::string tiff_big = ExifBuilder(true).Segment(first, CameraExifIfd()).substr(10);
  const std::string tiff_plain =
      ExifBuilder(true).Segment({ShortField(256, 3), ShortField(257, 2)}, {}).substr(10);
  // A GIF whose logical screen is 0 x 0. The size then comes from the first image descriptor: left
  // 2 plus width 5, and top 3 plus height 4, give 7 x 7.
  const std::string gif_head = "GIF89a" + Le16(0) + Le16(0) + std::string("\0\0\0", 3);
  struct Case {
    std::string name;
    std::string bytes;
    PictureFacts facts;
  } cases[] = {
      {"PNG", Png(300, 200, ""), SizeOnly(300, 200)},
      {"PNG with eXIf", Png(300, 200, PngChunk("tEXt", "a\0b") + PngChunk("eXIf", tiff_data)),
       CameraFacts(300, 200)},
      {"PNG with eXIf named", Png(3, 2, PngChunk("eXIf", exif_block)), CameraFacts(3, 2)},
      {"PNG with eXIf after its data", Png(3, 2, "", PngChunk("eXIf", tiff_data)), SizeOnly(3, 2)},
      {"PNG cut in its header", Png(300, 200, "").substr(0, 20), PictureFacts()},
      {"PNG of a chunk longer than the file",
       Png(3, 2, Be32(0x7FFFFFF0) + "tEXt" + "short"), SizeOnly(3, 2)},
      {"lossy WebP", Webp(Vp8(320, 240)), SizeOnly(320, 240)},
      {"lossless WebP",
       Webp(WebpChunk("VP8L", "\x2F" + Le32((319u) | (239u << 14)))), SizeOnly(320, 240)},
      {"extended WebP with EXIF",
       Webp(WebpChunk("VP8X", std::string("\x08\0\0\0", 4) + Le24(799) + Le24(599)) +
            Vp8(800, 600) + WebpChunk("EXIF", tiff_data)),
       CameraFacts(800, 600)},
      {"extended WebP with a named EXIF",
       Webp(WebpChunk("VP8X", std::string(4, '\0') + Le24(0) + Le24(0)) + Vp8(1, 1) +
            WebpChunk("EXIF", exif_block)),
       CameraFacts(1, 1)},
      {"WebP cut", Webp(Vp8(320, 240)).substr(0, 24), PictureFacts()},
      {"GIF", "GIF89a" + Le16(40) + Le16(30) + std::string("\0\0\0", 3), SizeOnly(40, 30)},
      {"GIF of a screen of no size",
       gif_head + "\x21\xF9\x04" + std::string(4, '\0') + std::string(1, '\0') + "\x2C" +
           Le16(2) + Le16(3) + Le16(5) + Le16(4) + std::string(1, '\0'),
       SizeOnly(7, 7)},
      {"GIF of a screen of no size, cut", gif_head + "\x21\xF9\x04", PictureFacts()},
      {"little-endian TIFF", tiff_little, CameraFacts(640, 480)},
      {"big-endian TIFF", tiff_big, CameraFacts(640, 480)},
      {"TIFF without Exif facts", tiff_plain, SizeOnly(3, 2)},
      {"TIFF whose directory lies past its end",
       std::string("II\x2A\0", 4) + Le32(0x7FFFFFF0), PictureFacts()},
      {"BigTIFF", std::string("II\x2B\0", 4) + Le16(8) + Le16(0) + Le32(16) + Le32(0) +
                      Le32(2) + Le32(0) + Le16(256) + Le16(3) + Le32(1) + Le32(0) + Le16(9) +
                      std::string(6, '\0') + Le16(257) + Le16(4) + Le32(1) + Le32(0) + Le32(7) +
                      Le32(0),
       SizeOnly(9, 7)},
  };
  // Every newer format goes through the same PictureFactsOf as JPEG and BMP, with no hint of its
  // type.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PictureFactsOf(c.bytes), c.facts);
  }
}

// HEIC and AVIF files as libheif writes them: the primary image's size as
// declared (libheif declares it as shown) and the Exif item that describes
// it.
TEST(PictureFacts, HeifPrimaryImageAndItsExifItem) {
  // substr(4) keeps the "Exif" header ahead of the TIFF data for the HEIF Exif item.
  const std::string block = ExifBuilder(false).Segment(CameraIfd0(), CameraExifIfd()).substr(4);
  test::HeifPicture picture;
  picture.width = 64;
  picture.height = 32;
  // A flat grey picture, since only the headers and Exif item matter here.
  picture.colour = [](int, int) { return 0x808080u; };
  picture.exif.assign(block.begin(), block.end());
  // Both HEIC (HEVC) and AVIF (AV1) are encoded with the same size and Exif item.
  for (const heif_compression_format compression : {heif_compression_HEVC, heif_compression_AV1}) {
    picture.compression = compression;
    picture.orientation = 1;
    const test::HeifBytes upright = test::EncodeHeif(picture);
    EXPECT_EQ(PictureFactsOf(std::string(upright.begin(), upright.end())), CameraFacts(64, 32));
    // Orientation 6 swaps the reported size, so the 64 x 32 picture reads as 32 x 64.
    picture.orientation = 6;  // stored turned a quarter
    const test::HeifBytes turned = test::EncodeHeif(picture);
    EXPECT_EQ(PictureFactsOf(std::string(turned.begin(), turned.end())), CameraFacts(32, 64));
    // Cut anywhere, it still never fails.
    for (std::size_t size = 0; size < turned.size(); size += 7)
      PictureFactsOf(std::string(turned.begin(), turned.begin() + static_cast<std::ptrdiff_t>(size)));
  }
  // With the Exif item removed, only the declared size remains.
  picture.exif.clear();
  picture.orientation = 1;
  const test::HeifBytes plain = test::EncodeHeif(picture);
  EXPECT_EQ(PictureFactsOf(std::string(plain.begin(), plain.end())), SizeOnly(64, 32));
}

}  // namespace
}  // namespace corvelle
