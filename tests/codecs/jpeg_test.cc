/*
 * Tests for JpegCodec that measure it against libjpeg itself. Encode and TablesOnly build fixtures
 * by calling libjpeg directly, and Decode gives libjpeg's own pixels for a file. SamplesOf and
 * SetSamples convert between that interleaved, red-first sample order and the codec's Image, whose
 * rows hold blue, green, red and may be padded. Reads are checked against Decode sample for
 * sample, and writes byte for byte against Encode given the same settings. Further tests cover
 * resolution, warnings, damaged data, progress reports, failing streams, header reading,
 * reduced-scale reads, the size limit, Exif orientation and blocks, and DateExifBlock.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <libexif/exif-data.h>

#include "codecs/exif_date_block.h"
#include "codecs/exif_facts.h"
#include "codecs/jpeg_codec.h"
#include "image/registry.h"
#include "image/stream.h"
#include "platform/system.h"
#include "support/error_of.h"
#include "support/exif.h"
#include "support/temp_dir.h"
#include "support/libexif_data.h"

namespace corvelle {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Samples as libjpeg sees them: top row first, interleaved components (RGB,
// gray or CMYK), no row padding.
struct Samples {
  // Pixels per row; the row length in bytes is width times components.
  int width = 0;
  int height = 0;
  // 1 for gray, 3 for RGB, 4 for CMYK; Pattern takes at most four.
  int components = 0;
  // Exactly width * height * components bytes, one row after another.
  Bytes data;

  // Compares all four fields, so one EXPECT_EQ checks size, layout and every sample together.
  bool operator==(const Samples&) const = default;
};

// Smooth gradients, a different one per component, so that JPEG's loss
// stays small and swapped components show.
Samples Pattern(int width, int height, int components) {
  // Starts with empty data; the loops push one sample per component per pixel, row after row.
  Samples samples{width, height, components, {}};
  // Clamped to 1 so that a picture one pixel wide or high does not divide by zero; for width 37,
  // right is 36 and the last column reaches 255.
  const int right = std::max(1, width - 1);
  const int bottom = std::max(1, height - 1);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Component c takes gradients[c]: gray gets only the horizontal ramp, RGB the three ramps,
      // and CMYK also a constant 128.
      const int gradients[] = {x * 255 / right, y * 255 / bottom, (x + y) * 255 / (right + bottom),
                               128};
      for (int c = 0; c < components; ++c) {
        samples.data.push_back(static_cast<std::uint8_t>(gradients[c]));
      }
    }
  }
  return samples;
}

Samples Noise(int width, int height, int components) {
  // The buffer is sized up front; the loop overwrites each byte.
  Samples samples{width, height, components, Bytes(std::size_t(width) * height * components)};
  // A fixed seed gives the same bytes on every run, so file sizes and cut points repeat.
  std::mt19937 random(7);
  // Only the low 8 bits of each 32-bit draw are kept; noise compresses badly, which makes these
  // files large.
  for (auto& sample : samples.data) sample = static_cast<std::uint8_t>(random());
  return samples;
}

// How the reference encoder (libjpeg called directly) writes a fixture.
struct Encoding {
  J_COLOR_SPACE input = JCS_RGB;
  J_COLOR_SPACE stored = JCS_UNKNOWN;  // JCS_UNKNOWN: libjpeg's default for `input`
  // The same value as JpegCodec's default quality, which the registration test checks.
  int quality = 80;
  bool progressive = false;
  bool optimise = false;
  unsigned restart_interval = 0;
  int density_unit = -1;  // -1: libjpeg's default header
  // Both densities are used only when density_unit is 0 or more.
  int x_density = 1;
  int y_density = 1;
  // The JFIF header is switched off in Encode, so the Exif segment comes first after the
  // start-of-image marker.
  bool exif = false;  // an Exif APP1 segment instead of the JFIF header
  Bytes app1 = {};    // an APP1 segment of these contents after the header
};

// Feeds the samples to libjpeg row by row and returns the finished file; settings are applied in
// the order libjpeg needs.
Bytes Encode(const Samples& samples, const Encoding& encoding = {}) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  // libjpeg's standard error manager ends the program on a fatal error, so a fixture that libjpeg
  // cannot encode stops the test run.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates and grows the buffer itself and sets size when the data is flushed; it is
  // freed with std::free once copied.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = samples.width;
  info.image_height = samples.height;
  info.input_components = samples.components;
  info.in_color_space = encoding.input;
  // Must follow in_color_space, since the defaults are chosen from it, and must precede every
  // setting below, which it would reset.
  jpeg_set_defaults(&info);
  if (encoding.stored != JCS_UNKNOWN) jpeg_set_colorspace(&info, encoding.stored);
  // Without this the header keeps jpeg_set_defaults' density fields.
  if (encoding.density_unit >= 0) {
    info.density_unit = static_cast<UINT8>(encoding.density_unit);
    info.X_density = static_cast<UINT16>(encoding.x_density);
    info.Y_density = static_cast<UINT16>(encoding.y_density);
  }
  // TRUE forces baseline tables, with every quantiser clamped to 1..255.
  jpeg_set_quality(&info, encoding.quality, TRUE);
  if (encoding.progressive) jpeg_simple_progression(&info);
  info.optimize_coding = encoding.optimise;
  // Counted in MCUs; 1 puts a restart marker after every MCU.
  info.restart_interval = encoding.restart_interval;
  // Drops the JFIF APP0 segment that the defaults enable for gray and YCbCr files.
  if (encoding.exif) info.write_JFIF_header = FALSE;
  // TRUE writes complete tables; extra markers may only go after this call and before the first
  // scanline.
  jpeg_start_compress(&info, TRUE);
  if (encoding.exif) {
    // "Exif", two zeros, then a big-endian TIFF header with an empty IFD.
    static const JOCTET kExif[] = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8,
                                   0,   0,   0,   0,   0, 0};
    // JPEG_APP0 + 1 is the APP1 marker, the one Exif uses.
    jpeg_write_marker(&info, JPEG_APP0 + 1, kExif, sizeof kExif);
  }
  if (!encoding.app1.empty()) {
    // Written after jpeg_start_compress has put out the JFIF header, so the segment follows it, as
    // the codec's Exif writing must match.
    jpeg_write_marker(&info, JPEG_APP0 + 1, encoding.app1.data(),
                      static_cast<unsigned>(encoding.app1.size()));
  }
  const int row_size = samples.width * samples.components;
  while (info.next_scanline < info.image_height) {
    // libjpeg takes non-const rows but only reads them; row n starts n * row_size bytes in.
    JSAMPROW row = const_cast<JSAMPROW>(samples.data.data()) + info.next_scanline * row_size;
    jpeg_write_scanlines(&info, &row, 1);
  }
  // Writes the end-of-image marker and flushes, which fixes size.
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  Bytes bytes(buffer, buffer + size);
  std::free(buffer);
  return bytes;
}

// A stream of tables only, as an abbreviated JPEG writes them.
Bytes TablesOnly() {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  // jpeg_set_defaults needs the input colour space and component count; no picture size is needed
  // for tables alone.
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  // Writes the quantisation and Huffman tables and ends the stream; no compression is started.
  jpeg_write_tables(&info);
  jpeg_destroy_compress(&info);
  Bytes bytes(buffer, buffer + size);
  std::free(buffer);
  return bytes;
}

// The pixels libjpeg itself gives for a file, asked for gray or RGB.
Samples Decode(const Bytes& jpeg) {
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, jpeg.data(), jpeg.size());
  // TRUE requires an image, so a tables-only stream is not accepted here.
  jpeg_read_header(&info, TRUE);
  // Gray files stay gray and all others become RGB, matching the formats the codec reads into.
  info.out_color_space = info.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&info);
  // The output sizes are only known after jpeg_start_decompress.
  Samples samples{int(info.output_width), int(info.output_height), info.output_components, {}};
  samples.data.resize(std::size_t(samples.width) * samples.height * samples.components);
  while (info.output_scanline < info.output_height) {
    // The offset is computed in size_t so that large pictures cannot overflow int.
    JSAMPROW row = samples.data.data() +
                   std::size_t(info.output_scanline) * samples.width * samples.components;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return samples;
}

// An image's pixels in libjpeg's order (red first).
Samples SamplesOf(const Image& image) {
  // Anything that is not kRgb24 is read one byte per pixel, which is correct only for kGray8.
  const int components = image.format() == ImageFormat::kRgb24 ? 3 : 1;
  Samples samples{image.width(), image.height(), components, {}};
  for (int y = 0; y < image.height(); ++y) {
    // ScanLine gives each row's start, so row padding is never copied.
    const std::uint8_t* row = image.ScanLine(y);
    for (int x = 0; x < image.width(); ++x) {
      if (components == 1) {
        samples.data.push_back(row[x]);
      } else {
        // The image holds blue, green, red; pushing bytes 2, 1, 0 gives libjpeg's red-first order.
        samples.data.insert(samples.data.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
      }
    }
  }
  return samples;
}

// Makes a new image from the samples, with 3 components becoming kRgb24 and any other count
// kGray8.
void SetSamples(Image& image, const Samples& samples, std::uint16_t xdpi,
                std::uint16_t ydpi) {
  const bool rgb = samples.components == 3;
  image.NewImage(samples.width, samples.height, rgb ? ImageFormat::kRgb24 : ImageFormat::kGray8,
                 nullptr, xdpi, ydpi);
  const std::uint8_t* source = samples.data.data();
  for (int y = 0; y < samples.height; ++y) {
    std::uint8_t* row = image.ScanLine(y);
    for (int x = 0; x < samples.width; ++x, source += samples.components) {
      if (rgb) {
        // The reverse of SamplesOf: red goes to byte 2 and blue to byte 0.
        row[3 * x] = source[2];
        row[3 * x + 1] = source[1];
        row[3 * x + 2] = source[0];
      } else {
        row[x] = source[0];
      }
    }
  }
}

// Uses the plain Read path, with no options, target or limit given.
void Load(Image& image, const Bytes& bytes, const ProgressEvent& progress = {}) {
  MemoryStream stream(bytes);
  JpegCodec().Read(stream, image, progress);
}

Bytes Save(const Image& image, const ProgressEvent& progress = {},
           const JpegCodec& codec = JpegCodec()) {
  MemoryStream stream;
  codec.Write(image, stream, progress);
  return stream.Data();
}

Bytes PixelMemory(const Image& image) {
  // Copies height * row_bytes bytes from Bits(), so row padding is compared as well as pixels.
  return Bytes(image.Bits(), image.Bits() + std::size_t(image.height()) * image.row_bytes());
}

TEST(JpegCodec, DecodesEveryCommonKindToLibjpegsPixels) {
  const Samples colour = Pattern(37, 23, 3);
  struct Case {
    const char* name;
    Samples samples;
    Encoding encoding;
    ImageFormat format;
  };
  const Case cases[] = {
      {"baseline", colour, {}, ImageFormat::kRgb24},
      {"progressive", colour, {.progressive = true}, ImageFormat::kRgb24},
      {"optimised", colour, {.optimise = true}, ImageFormat::kRgb24},
      {"restart markers", colour, {.restart_interval = 1}, ImageFormat::kRgb24},
      {"stored as RGB", colour, {.stored = JCS_RGB}, ImageFormat::kRgb24},
      {"Exif first", colour, {.exif = true}, ImageFormat::kRgb24},
      {"gray", Pattern(37, 23, 1), {.input = JCS_GRAYSCALE}, ImageFormat::kGray8},
      {"gray progressive", Pattern(37, 23, 1), {.input = JCS_GRAYSCALE, .progressive = true},
       ImageFormat::kGray8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The codec's decoding must equal libjpeg's exactly, not merely closely, for every one of
    // these kinds.
    const Bytes jpeg = Encode(c.samples, c.encoding);
    Image image;
    Load(image, jpeg);
    ASSERT_EQ(image.format(), c.format);
    EXPECT_EQ(SamplesOf(image), Decode(jpeg));
    // Row padding stays as the new image had it.
    const int used = image.width() * BitsPerPixel(c.format) / 8;
    for (int y = 0; y < image.height(); ++y) {
      for (int i = used; i < image.row_bytes(); ++i) ASSERT_EQ(image.ScanLine(y)[i], 0);
    }
    if (c.format == ImageFormat::kGray8) {
      // Gray images carry a 256-entry palette in which entry i is (i, i, i).
      ASSERT_EQ(image.palette().count, 256);
      for (int i = 0; i < 256; ++i) {
        const PaletteEntry& entry = image.palette().entries[i];
        ASSERT_TRUE(entry.red == i && entry.green == i && entry.blue == i) << i;
      }
    }
  }
}

TEST(JpegCodec, FirstPixelOfAColourFileIsStoredBlueGreenRed) {
  // One orange-ish pixel, with red, green and blue all different so any swap shows.
  Samples pixel{1, 1, 3, {250, 128, 5}};
  Image image;
  Load(image, Encode(pixel, {.quality = 100}));
  const std::uint8_t* bgr = image.ScanLine(0);
  // A tolerance of 3 allows for the rounding of the colour conversion even at quality 100.
  EXPECT_NEAR(bgr[0], 5, 3);
  EXPECT_NEAR(bgr[1], 128, 3);
  EXPECT_NEAR(bgr[2], 250, 3);
}

TEST(JpegCodec, ResolutionComesFromTheJfifDensity) {
  // Resolutions that the file does not give fall back to the screen's.
  const int screen = ScreenDpi();
  struct Case {
    int unit, x_density, y_density, xdpi, ydpi;
  };
  // Unit 1 is dots per inch; unit 2 is dots per centimetre times 2.54, rounded to nearest with
  // ties to even (118 * 2.54 = 299.72 gives 300, and 1 * 2.54 gives 3); a zero density, unit 0 and
  // the unknown unit 3 all give the screen resolution.
  const Case cases[] = {
      {1, 300, 300, 300, 300},
      {1, 300, 150, 300, 150},
      {1, 0, 0, screen, screen},
      {2, 118, 118, 300, 300},
      {2, 72, 25, 183, 64},    // 182.88; 63.5 goes to the even 64
      {2, 75, 75, 190, 190},   // 190.5 goes to the even 190
      {2, 65535, 1, 35387, 3},  // 166458.9 kept to its low 16 bits
      {0, 1, 1, screen, screen},
      {3, 300, 300, screen, screen},
  };
  const Samples gray = Pattern(8, 8, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "unit " << c.unit << ", " << c.x_density << " x "
                                    << c.y_density);
    Image image;
    Load(image, Encode(gray, {.input = JCS_GRAYSCALE,
                              .density_unit = c.unit,
                              .x_density = c.x_density,
                              .y_density = c.y_density}));
    EXPECT_EQ(image.XDpi(), c.xdpi);
    EXPECT_EQ(image.YDpi(), c.ydpi);
  }
}

TEST(JpegCodec, WritesWhatLibjpegWritesAndReadsItBack) {
  struct Case {
    const char* name;
    int components;
    int quality;
    bool progressive;
    bool optimise;
  };
  const Case cases[] = {
      {"colour, defaults", 3, 80, false, false},
      {"gray, defaults", 1, 80, false, false},
      {"colour, progressive", 3, 80, true, false},
      {"colour, optimised, quality 50", 3, 50, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Samples samples = Pattern(45, 30, c.components);
    Image image;
    // 300 by 150 dpi, so the JFIF densities must come out as unit 1 with those values.
    SetSamples(image, samples, 300, 150);
    const JpegCodec codec(
        {.quality = c.quality, .progressive = c.progressive, .optimise_coding = c.optimise});
    const Bytes before = PixelMemory(image);

    // The codec must write byte for byte what libjpeg writes with the same quality, progression,
    // coding and density.
    const Bytes written = Save(image, {}, codec);
    // Writing must leave the pixels and the row padding untouched.
    EXPECT_EQ(PixelMemory(image), before) << "the image changed while it was written";
    EXPECT_EQ(written, Encode(samples, {.input = c.components == 3 ? JCS_RGB : JCS_GRAYSCALE,
                                        .quality = c.quality,
                                        .progressive = c.progressive,
                                        .optimise = c.optimise,
                                        .density_unit = 1,
                                        .x_density = 300,
                                        .y_density = 150}));

    Image loaded;
    Load(loaded, written);
    EXPECT_EQ(loaded.format(), image.format());
    EXPECT_EQ(loaded.XDpi(), 300);
    EXPECT_EQ(loaded.YDpi(), 150);
    const Samples read_back = SamplesOf(loaded);
    ASSERT_EQ(read_back.data.size(), samples.data.size());
    long difference = 0;
    for (std::size_t i = 0; i < samples.data.size(); ++i) {
      difference += std::abs(int(read_back.data[i]) - int(samples.data[i]));
    }
    // The mean absolute error per sample must stay below 3.
    EXPECT_LT(difference / long(samples.data.size()), 3) << "more than JPEG's loss";
  }
}

TEST(JpegCodec, DataThatEndsEarlyStillLoads) {
  // Noise makes the scan long, so half of it still holds many rows.
  const Bytes jpeg = Encode(Noise(64, 64, 3));
  const Samples whole = Decode(jpeg);
  // Cut halfway between the start-of-scan marker and the end.
  const std::uint8_t kStartOfScan[] = {0xFF, 0xDA};
  const auto scan = std::search(jpeg.begin(), jpeg.end(), kStartOfScan, kStartOfScan + 2);
  ASSERT_NE(scan, jpeg.end());
  // Keeps everything up to the start-of-scan marker and the first half of what follows it.
  const Bytes cut_file(jpeg.begin(), scan + (jpeg.end() - scan) / 2);
  Image image;
  ASSERT_NO_THROW(Load(image, cut_file));
  ASSERT_EQ(image.width(), 64);
  ASSERT_EQ(image.height(), 64);
  // The rows before the cut are those of the whole file.
  const Samples cut = SamplesOf(image);
  // Only the top 8 rows are compared, which lie well inside the half of the scan that is kept.
  const std::size_t top_rows = 8 * 64 * 3;
  EXPECT_TRUE(std::equal(cut.data.begin(), cut.data.begin() + top_rows, whole.data.begin()));
}

// libjpeg reads past data cut short and corrupt data with a warning; the
// read tells each different text once, and nothing for a sound file.
TEST(JpegCodec, AReadTellsLibjpegsWarningsOfDamage) {
  const Bytes jpeg = Encode(Noise(64, 64, 3));
  const std::uint8_t kStartOfScan[] = {0xFF, 0xDA};
  const auto scan = std::search(jpeg.begin(), jpeg.end(), kStartOfScan, kStartOfScan + 2);
  ASSERT_NE(scan, jpeg.end());
  // The three bytes go just before the start-of-scan marker, where libjpeg reports them as
  // extraneous.
  Bytes extraneous(jpeg.begin(), scan);
  extraneous.insert(extraneous.end(), {0x01, 0x02, 0x03});
  extraneous.insert(extraneous.end(), scan, jpeg.end());
  // A sound file gives no warnings; each damaged one gives exactly the texts listed, each once and
  // in this order.
  const std::pair<Bytes, std::vector<std::string>> cases[] = {
      {jpeg, {}},
      {Bytes(jpeg.begin(), scan + (jpeg.end() - scan) / 2),
       {"Premature end of JPEG file", "Corrupt JPEG data: premature end of data segment"}},
      {extraneous, {"Corrupt JPEG data: 3 extraneous bytes before marker 0xda"}},
  };
  for (const auto& [bytes, warnings] : cases) {
    SCOPED_TRACE(testing::PrintToString(warnings));
    MemoryStream stream(bytes);
    Image image;
    const ReadResult facts = JpegCodec().ReadPicture(stream, image, ReadOptions{}, {});
    EXPECT_EQ(facts.warnings, warnings);
    // The read still succeeds and gives the full width despite the warnings.
    EXPECT_EQ(image.width(), 64);
  }
}

// Whatever a broken file holds, a read ends in an image or in Error.
TEST(JpegCodec, BrokenFilesLoadOrFailCleanly) {
  // Restart markers give the damage many marker positions to land on.
  const Bytes jpeg = Encode(Pattern(16, 16, 3), {.restart_interval = 1});
  // Only Error is caught, so any other exception, or a crash, fails the test.
  auto load = [](const Bytes& bytes) {
    Image image;
    try {
      Load(image, bytes);
    } catch (const Error&) {
    }
  };
  // Every prefix, from empty to one byte short of the whole file.
  for (std::size_t size = 0; size < jpeg.size(); ++size) {
    SCOPED_TRACE(testing::Message() << "cut at " << size);
    load(Bytes(jpeg.begin(), jpeg.begin() + size));
  }
  for (std::size_t at = 0; at < jpeg.size(); ++at) {
    SCOPED_TRACE(testing::Message() << "byte " << at << " changed");
    Bytes broken = jpeg;
    // Each single byte is flipped in turn, one file per byte.
    broken[at] ^= 0x5A;
    load(broken);
  }
}

TEST(JpegCodec, FatalLibjpegErrorsCarryLibjpegsText) {
  Samples cmyk = Pattern(8, 8, 4);
  // The PNG signature with the start of its IHDR chunk.
  const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  struct Case {
    const char* name;
    Bytes bytes;
    std::string message;
  };
  // Each case expects libjpeg's own message text, unchanged; CMYK is refused because libjpeg has
  // no conversion from it to the codec's output colour space.
  const Case cases[] = {
      {"empty", {}, "Empty input file"},
      {"PNG", png, "Not a JPEG file: starts with 0x89 0x50"},
      {"CMYK", Encode(cmyk, {.input = JCS_CMYK}), "Unsupported color conversion request"},
      {"tables only", TablesOnly(), "JPEG datastream contains no image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image image;
    // A 5 x 4 image made beforehand shows whether the failed read replaced it.
    image.NewImage(5, 4, ImageFormat::kRgb24, nullptr, 72, 72);
    try {
      Load(image, c.bytes);
      ADD_FAILURE() << "no error";
    } catch (const JpegError& error) {
      EXPECT_EQ(error.what(), c.message);
    } catch (const Error& error) {
      ADD_FAILURE() << "not a JpegError: " << error.what();
    }
    // The failure came before the new image was made.
    EXPECT_EQ(image.width(), 5);
    EXPECT_EQ(image.height(), 4);
  }
}

TEST(JpegCodec, OnlyGrayAndTrueColourImagesAreWritten) {
  // Mono, 4-bit gray and both palette formats are refused.
  for (ImageFormat format : {ImageFormat::kMono1, ImageFormat::kGray4, ImageFormat::kPalette4,
                             ImageFormat::kPalette8}) {
    SCOPED_TRACE(FormatName(format));
    Image image;
    image.NewImage(10, 10, format, nullptr, 0, 0);
    MemoryStream stream;
    try {
      JpegCodec().Write(image, stream, {});
      ADD_FAILURE() << "no error";
    } catch (const JpegError& error) {
      EXPECT_STREQ(error.what(), "JPEG image must be gray scale or true color");
    }
    // The refusal comes before anything is written to the stream.
    EXPECT_EQ(stream.Size(), 0);
  }
}

TEST(JpegCodec, CanLoadFromStreamLooksForAJfifHeader) {
  const Bytes jfif = Encode(Pattern(8, 8, 3));
  // Start-of-image, APP0, a nonsense length, then "JFIF" and its zero: the 11 bytes CanRead looks
  // at.
  Bytes any_length = {0xFF, 0xD8, 0xFF, 0xE0, 0xAB, 0xCD, 'J', 'F', 'I', 'F', 0};
  struct Case {
    const char* name;
    Bytes bytes;
    bool expected;
  };
  // An Exif-first file is refused because it has no APP0 JFIF segment at the start; 10 bytes are
  // one short of the 11 that are checked.
  const Case cases[] = {
      {"JFIF file", jfif, true},
      {"segment length not examined", any_length, true},
      {"Exif first", Encode(Pattern(8, 8, 3), {.exif = true}), false},
      {"10 bytes", Bytes(any_length.begin(), any_length.begin() + 10), false},
      {"empty", {}, false},
  };
  const Bytes before = {1, 2, 3};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes = before;
    bytes.insert(bytes.end(), c.bytes.begin(), c.bytes.end());
    MemoryStream stream(bytes);
    // Three leading bytes show that CanRead looks from the current position, and the check after
    // it shows it puts that position back.
    stream.SetPosition(3);
    EXPECT_EQ(JpegCodec().CanRead(stream), c.expected);
    EXPECT_EQ(stream.Position(), 3);
  }
}

TEST(JpegCodec, ReportsProgressWhenThePercentChanges) {
  struct Case {
    int width, height;
    std::vector<int> percents;
  };
  // Each operation reports 0 at the start, once more for each row whose whole percent differs from
  // the last report, and a closing 100 even when the last row already gave 100; a single row has
  // nothing between the two.
  const Case cases[] = {
      {10, 1, {0, 100}},
      {3, 10, {0, 11, 22, 33, 44, 55, 66, 77, 88, 100, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    Image image;
    std::vector<int> percents;
    const ProgressEvent record = [&](const void* sender, int percent) {
      // The sender is the image, both while writing and while reading.
      EXPECT_EQ(sender, &image);
      percents.push_back(percent);
    };
    // The same picture is then written and read, and both must give the same sequence.
    SetSamples(image, Pattern(c.width, c.height, 3), 96, 96);
    const Bytes written = Save(image, record);
    EXPECT_EQ(percents, c.percents) << "writing";
    percents.clear();
    Load(image, written, record);
    EXPECT_EQ(percents, c.percents) << "reading";
  }
}

TEST(JpegCodec, FailedReadMakesNoClosingReport) {
  Image image;
  std::vector<int> percents;
  // Empty data fails inside libjpeg after the opening report.
  EXPECT_THROW(Load(image, {}, [&](const void*, int percent) { percents.push_back(percent); }),
               Error);
  // Only the opening 0: a failed read never reports 100.
  EXPECT_EQ(percents, std::vector<int>{0});
}

// An exception from the callback in the middle of the rows leaves the codec
// the ordinary C++ way; the libjpeg object is released behind it.
TEST(JpegCodec, ExceptionFromTheProgressCallbackTravelsOn) {
  const Samples samples = Pattern(8, 20, 3);
  const Bytes jpeg = Encode(samples);
  auto stop_halfway = [](const void*, int percent) {
    // Throws only between the opening and closing reports, so the exception leaves from the middle
    // of the rows.
    if (percent >= 50 && percent < 100) throw Error("stopped");
  };
  Image reader;
  try {
    Load(reader, jpeg, stop_halfway);
    ADD_FAILURE() << "no error while reading";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "stopped");
  }
  Image writer;
  SetSamples(writer, samples, 96, 96);
  try {
    Save(writer, stop_halfway);
    ADD_FAILURE() << "no error while writing";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "stopped");
  }
}

// A stream that takes `capacity` bytes and then no more, as a full disk does.
class FullStream : public MemoryStream {
 public:
  // The stream starts empty and holds at most capacity bytes.
  explicit FullStream(std::size_t capacity) : capacity_(capacity) {}
  std::size_t Write(const void* buffer, std::size_t count) override {
    // Free space, which is zero once capacity bytes are held; the min keeps the unsigned
    // subtraction from wrapping.
    const std::size_t room = capacity_ - std::min<std::size_t>(capacity_, Data().size());
    // A short count rather than an exception; the codec must turn it into its own FileError.
    return MemoryStream::Write(buffer, std::min(count, room));
  }

 private:
  std::size_t capacity_;
};

// A stream whose reads fail once `limit` bytes were read.
class FailingReadStream : public MemoryStream {
 public:
  // The code 5 given with the error is what the caller must see.
  FailingReadStream(Bytes bytes, std::int64_t limit) : MemoryStream(std::move(bytes)), limit_(limit) {}
  std::size_t Read(void* buffer, std::size_t count) override {
    // Once the position reaches limit, every read throws, including a read at position 0 when
    // limit is 0.
    if (Position() >= limit_) throw FileError("Input/output error", 5);
    // Reads that cross the limit are cut short at it, so the throw comes on the next read.
    return MemoryStream::Read(buffer, std::min<std::size_t>(count, limit_ - Position()));
  }

 private:
  std::int64_t limit_;
};

TEST(JpegCodec, StreamErrorsReachTheCallerUnchanged) {
  struct Case {
    const char* name;
    Samples samples;
    std::size_t capacity;
  };
  // Capacity 0 refuses every byte; 5000 bytes run out part way through a large noisy file.
  const Case cases[] = {
      {"while finishing", Pattern(8, 8, 3), 0},     // fits into the last block
      {"between rows", Noise(128, 128, 3), 5000},  // fails when a full block is written
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image image;
    SetSamples(image, c.samples, 96, 96);
    FullStream stream(c.capacity);
    try {
      JpegCodec().Write(image, stream, {});
      ADD_FAILURE() << "no error";
    } catch (const FileError& error) {
      // The codec's own text for a short write, not anything from libjpeg.
      EXPECT_STREQ(error.what(), "Stream write error");
    }
  }

  const Bytes jpeg = Encode(Noise(128, 128, 3));
  // More than 4096 bytes, so a limit of 4096 falls inside the scan data.
  ASSERT_GT(jpeg.size(), 4096u);
  // In the scan, in the header, before the first byte.
  for (const std::int64_t limit : {4096, 100, 0}) {
    SCOPED_TRACE(limit);
    FailingReadStream stream(jpeg, limit);
    Image image;
    try {
      JpegCodec().Read(stream, image, {});
      ADD_FAILURE() << "no error";
    } catch (const FileError& error) {
      // The stream's error reaches the caller with its text and code unchanged.
      EXPECT_STREQ(error.what(), "Input/output error");
      EXPECT_EQ(error.code(), 5);
    }
    // Rewound, but the limit still applies, so the header read fails too.
    stream.SetPosition(0);
    // The header alone, too (it looks at the data's last bytes).
    EXPECT_EQ(test::ErrorOf<FileError>([&] { JpegCodec().ReadHeader(stream); }),
              "Input/output error");
  }
}

// The frame header tells the size and pixel format that reading gives,
// without decoding; whether the file ends with its end-of-image marker
// tells whether it is complete.
TEST(JpegCodec, HeaderTellsWhatReadingGives) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  // Each case is compared with what a full read gives; for the turned file the header gives the
  // size as read, unturned.
  const Case cases[] = {
      {"colour", Encode(Pattern(33, 17, 3))},
      {"gray", Encode(Pattern(8, 40, 1), {.input = JCS_GRAYSCALE})},
      {"progressive", Encode(Pattern(20, 10, 3), {.progressive = true})},
      {"restart markers", Encode(Pattern(16, 16, 3), {.restart_interval = 1})},
      {"Exif", Encode(Pattern(12, 9, 3), {.exif = true})},
      {"stored as RGB", Encode(Pattern(5, 6, 3), {.stored = JCS_RGB})},
      {"turned", test::WithExif(Encode(Pattern(7, 4, 3)), test::OrientationExif(6))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image image;
    Load(image, c.bytes);
    MemoryStream stream(c.bytes);
    std::optional<ImageHeader> header = JpegCodec().ReadHeader(stream);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->width, image.width());
    EXPECT_EQ(header->height, image.height());
    EXPECT_EQ(header->format, image.format());
    EXPECT_TRUE(header->complete);

    // Dropping the last 10 bytes removes the end-of-image marker, so the header is still given but
    // marked incomplete.
    Bytes cut(c.bytes.begin(), c.bytes.end() - 10);
    MemoryStream cut_stream(cut);
    header = JpegCodec().ReadHeader(cut_stream);
    ASSERT_TRUE(header.has_value());
    EXPECT_FALSE(header->complete);
  }
  // Nothing for what reading refuses, or what ends before the frame.
  const Bytes colour = Encode(Pattern(8, 8, 3));
  // CMYK, tables alone, a file cut to 20 bytes before its frame header, a PNG signature and empty
  // data all give no header.
  for (const Bytes& bytes : {Encode(Pattern(8, 8, 4), {.input = JCS_CMYK}), TablesOnly(),
                             Bytes(colour.begin(), colour.begin() + 20), Bytes{0x89, 'P', 'N', 'G'},
                             Bytes{}}) {
    MemoryStream stream(bytes);
    EXPECT_EQ(JpegCodec().ReadHeader(stream), std::nullopt);
  }
}

// Whatever a broken file holds, the header is read or refused without harm,
// and a header given agrees with what reading gives.
TEST(JpegCodec, HeadersOfBrokenFilesAgreeWithReading) {
  // An Exif-first file, so damage can land in the APP1 segment as well as in the frame.
  const Bytes jpeg = Encode(Pattern(16, 16, 3), {.exif = true});
  // Nothing is compared when reading fails or no header is given; when both succeed they must
  // agree.
  auto check = [](const Bytes& bytes) {
    MemoryStream stream(bytes);
    const std::optional<ImageHeader> header = JpegCodec().ReadHeader(stream);
    Image image;
    try {
      Load(image, bytes);
    } catch (const Error&) {
      return;
    }
    if (!header) return;
    EXPECT_EQ(header->width, image.width());
    EXPECT_EQ(header->height, image.height());
    EXPECT_EQ(header->format, image.format());
  };
  for (std::size_t at = 0; at < jpeg.size(); ++at) {
    SCOPED_TRACE(testing::Message() << "byte " << at << " changed");
    // XOR with 0x5A changes values; XOR with 0xFF can also make or undo a 0xFF marker byte.
    for (std::uint8_t change : {0x5A, 0xFF}) {
      Bytes broken = jpeg;
      broken[at] ^= change;
      check(broken);
    }
  }

  // 0xFF 0x00 between segments is a stuffed data byte, not a marker with a
  // length: libjpeg passes over it, and so does the header.
  Bytes stuffed = jpeg;
  // Finds the first 0xFF 0xC0 after the start-of-image marker, the frame header of a baseline
  // file.
  for (std::size_t at = 2; at + 1 < stuffed.size(); ++at) {
    if (stuffed[at] == 0xFF && stuffed[at + 1] == 0xC0) {
      // The inserted 0xFF 0x00 is a stuffed byte and the following 0xFF a fill byte before the
      // frame marker; neither may be read as a segment with a length.
      stuffed.insert(stuffed.begin() + static_cast<std::ptrdiff_t>(at), {0xFF, 0x00, 0xFF, 0xFF});
      break;
    }
  }
  MemoryStream stream(stuffed);
  const std::optional<ImageHeader> header = JpegCodec().ReadHeader(stream);
  ASSERT_TRUE(header.has_value());
  // The header must still find the frame and its width of 16.
  EXPECT_EQ(header->width, 16);
  check(stuffed);
}

TEST(JpegCodec, IsRegisteredForJpgAndJpegFiles) {
  // Extensions are matched without regard to case.
  const std::shared_ptr<const Codec> codec = FindCodec("photo.Jpg");
  ASSERT_NE(dynamic_cast<const JpegCodec*>(codec.get()), nullptr);
  // A Windows-style path with a different extension gives the same shared codec instance.
  EXPECT_EQ(FindCodec("C:\\pics\\Beach.jpeg"), codec);
  EXPECT_EQ(codec->Name(), "TJpegGraphic");
  // The registered codec writes with the default options.
  const JpegOptions& options = static_cast<const JpegCodec&>(*codec).options();
  EXPECT_EQ(options.quality, 80);
  EXPECT_FALSE(options.progressive);
  EXPECT_FALSE(options.optimise_coding);

  const test::TempDir dir;
  const std::string file = dir / "picture.JPEG";
  {
    Image image;
    SetSamples(image, Pattern(20, 10, 3), 240, 240);
    // SaveImageFile and LoadImageFile choose the codec from the extension, which must be
    // recognised in capitals; the 240 dpi must survive the round trip.
    SaveImageFile(image, file);
  }
  Image loaded;
  LoadImageFile(file, loaded);
  EXPECT_EQ(loaded.width(), 20);
  EXPECT_EQ(loaded.XDpi(), 240);
}

// ---------------------------------------------------------------------------
// Reading at a reduced scale, the size limit and the orientation

ReadResult LoadPicture(Image& image, const Bytes& bytes, const ReadOptions& options) {
  // Unlike Load, this goes through ReadPicture and returns its facts.
  MemoryStream stream(bytes);
  return JpegCodec().ReadPicture(stream, image, options, {});
}

ReadOptions Target(PictureSize size) {
  ReadOptions options;
  // The callback ignores the facts it is given and always asks for the same size.
  options.target_size = [size](const ReadResult&) { return size; };
  return options;
}

TEST(JpegReducedRead, TakesTheSmallestScaleThatCoversTwiceTheTarget) {
  struct Case {
    PictureSize target;
    int eighths;  // of a 200 x 100 picture; libjpeg rounds the sides up
  };
  // The chosen scale is the smallest n of 1..8 for which both sides, 200n/8 and 100n/8 rounded up,
  // are at least twice the target's; a zero target reads the whole picture, and so does a target
  // that no smaller scale covers.
  const Case cases[] = {
      {{0, 0}, 8},     // the whole picture
      {{12, 6}, 1},    // 25 x 13 covers 24 x 12
      {{13, 6}, 2},    // 25 is short of 26: 50 x 25
      {{60, 30}, 5},   // 125 x 63 (100 x 50 is short)
      {{3, 40}, 7},    // the height decides: 88 rows cover 80
      {{100, 50}, 8},  // nothing smaller covers 200 x 100
      {{150, 10}, 8},  // more than the picture: read whole
  };
  const Bytes jpeg = Encode(Pattern(200, 100, 3));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.target.width << " x " << c.target.height);
    Image image;
    const ReadResult facts = LoadPicture(image, jpeg, Target(c.target));
    EXPECT_EQ(facts.eighths, c.eighths);
    // The facts give the whole picture's size whatever the scale read.
    EXPECT_EQ(facts.size.width, 200);
    EXPECT_EQ(facts.size.height, 100);
    // Sides are rounded up: at 5 eighths, (1000 + 7) / 8 = 125 and (500 + 7) / 8 = 63.
    EXPECT_EQ(image.width(), (200 * c.eighths + 7) / 8);
    EXPECT_EQ(image.height(), (100 * c.eighths + 7) / 8);
  }
  // Without a target the picture is read whole, the same as Read reads it.
  Image whole;
  const ReadResult facts = LoadPicture(whole, jpeg, {});
  EXPECT_EQ(facts.eighths, 8);
  // A read without a target must match libjpeg's full decode exactly.
  EXPECT_EQ(SamplesOf(whole), Decode(jpeg));
}

TEST(JpegReducedRead, AsksForTheTargetWithWhatTheHeaderSays) {
  for (const int components : {1, 3}) {
    SCOPED_TRACE(components);
    const Bytes jpeg =
        Encode(Pattern(40, 24, components), {.input = components == 1 ? JCS_GRAYSCALE : JCS_RGB});
    ReadOptions options;
    std::vector<ReadResult> asked;
    // Records every call, which shows the callback is asked once and with what facts.
    options.target_size = [&](const ReadResult& facts) {
      asked.push_back(facts);
      // An empty size asks for the whole picture.
      return PictureSize{};
    };
    Image image;
    LoadPicture(image, test::WithExif(jpeg, test::OrientationExif(6)), options);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].size.width, 40);
    EXPECT_EQ(asked[0].size.height, 24);
    EXPECT_EQ(asked[0].format, components == 1 ? ImageFormat::kGray8 : ImageFormat::kRgb24);
    // The orientation comes from the Exif block already, before any pixels are decoded.
    EXPECT_EQ(asked[0].orientation, Orientation::kTurnedRight);
  }
}

// At 1/8 every pixel is the mean of an 8 x 8 block of the whole picture.
TEST(JpegReducedRead, AnEighthIsTheMeanOfEachBlock) {
  for (const int components : {1, 3}) {
    SCOPED_TRACE(components);
    const Bytes jpeg = Encode(Pattern(64, 48, components),
                              {.input = components == 1 ? JCS_GRAYSCALE : JCS_RGB, .quality = 100});
    Image whole;
    Load(whole, jpeg);
    Image eighth;
    // A 4 x 3 target needs 8 x 6, which the 1/8 scale of 64 x 48 gives exactly.
    ASSERT_EQ(LoadPicture(eighth, jpeg, Target({4, 3})).eighths, 1);
    ASSERT_EQ(eighth.width(), 8);
    ASSERT_EQ(eighth.height(), 6);
    // Bytes per pixel; both images store channels in the same order, so they compare byte for
    // byte.
    const int bytes = components;
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 8; ++x) {
        for (int c = 0; c < bytes; ++c) {
          int sum = 0;
          for (int v = 0; v < 8; ++v)
            for (int u = 0; u < 8; ++u) sum += whole.ScanLine(8 * y + v)[bytes * (8 * x + u) + c];
          // The tolerance of 1.5 allows for rounding in the scaled decode.
          EXPECT_NEAR(eighth.ScanLine(y)[bytes * x + c], sum / 64.0, 1.5)
              << "block " << x << ", " << y << ", byte " << c;
        }
      }
    }
  }
}

TEST(JpegCodec, RefusesAPictureAboveTheLimitBeforeReplacingTheImage) {
  const Bytes jpeg = Encode(Pattern(40, 30, 3));
  for (const bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "reduced" : "whole");
    // A 5 x 4 target needs 10 x 8, so the reduced read is at 2 eighths and gives 10 x 8.
    ReadOptions options = reduced ? Target({5, 4}) : ReadOptions{};
    // The limit counts the whole picture's pixels even for a reduced read; exactly 40 * 30 is
    // allowed.
    options.max_pixels = 40 * 30;
    Image image;
    LoadPicture(image, jpeg, options);
    EXPECT_EQ(image.height(), reduced ? 8 : 30);

    options.max_pixels = 40 * 30 - 1;
    // A 2 x 2 image made beforehand shows whether the refused read replaced it.
    image.NewImage(2, 2, ImageFormat::kGray8, nullptr, 96, 96);
    // The message gives the whole picture's sides, joined by a multiplication sign.
    EXPECT_EQ(test::ErrorOf<PictureTooLargeError>([&] { LoadPicture(image, jpeg, options); }),
              "Picture too large (40 \u00D7 30)");
    EXPECT_EQ(image.width(), 2);  // nothing was made of it
  }
  // Read holds pictures to the library's default.
  Image image;
  Load(image, jpeg);
  // Read gives no options, and 40 x 30 is within the library's default limit.
  EXPECT_EQ(image.width(), 40);
}

TEST(JpegCodec, ReadsTheExifOrientationAndNothingElseChanges) {
  const Bytes jpeg = Encode(Pattern(24, 16, 3));
  Image plain;
  EXPECT_EQ(LoadPicture(plain, jpeg, {}).orientation, Orientation::kUpright);
  // Tags 0 and 9 lie outside Exif's range 1..8 and are reported as upright.
  for (int tag = 0; tag <= 9; ++tag) {
    for (const bool little_endian : {false, true}) {
      SCOPED_TRACE(testing::Message() << "tag " << tag << (little_endian ? ", II" : ", MM"));
      Image image;
      const ReadResult facts =
          LoadPicture(image, test::WithExif(jpeg, test::OrientationExif(tag, little_endian)), {});
      EXPECT_EQ(facts.orientation,
                tag >= 1 && tag <= 8 ? static_cast<Orientation>(tag) : Orientation::kUpright);
      // The pixels stay exactly as stored: ReadPicture reports the orientation and does not apply
      // it.
      EXPECT_EQ(SamplesOf(image), SamplesOf(plain));
    }
  }
}

// Exif blocks: handed on by reads, written by writes

TEST(JpegCodec, AReadHandsOnTheExifBlockAsStored) {
  const Bytes jpeg = Encode(Pattern(24, 16, 3));
  Image image;
  EXPECT_TRUE(LoadPicture(image, jpeg, {}).exif.empty());
  const Bytes block = test::OrientationExif(6);
  // The block comes back byte for byte as stored, and is empty when the file holds none.
  EXPECT_EQ(LoadPicture(image, test::WithExif(jpeg, block), {}).exif, block);
}

// The block goes right after the JFIF header, as libjpeg's own marker call
// puts it, and changes nothing else of the file.
TEST(JpegCodec, WritesAnExifBlockAfterTheJfifHeader) {
  const Samples samples = Pattern(45, 30, 3);
  Image image;
  SetSamples(image, samples, 72, 72);
  const Bytes block = DateExifBlock("2024:05:06 07:08:09");
  const Bytes written = Save(image, {}, JpegCodec({.quality = 85, .exif = block}));
  // The file must equal libjpeg's with the block written as an APP1 segment right after the JFIF
  // header.
  EXPECT_EQ(written, Encode(samples, {.quality = 85,
                                      .density_unit = 1,
                                      .x_density = 72,
                                      .y_density = 72,
                                      .app1 = block}));

  Image loaded;
  const ReadResult facts = LoadPicture(loaded, written, {});
  EXPECT_EQ(facts.exif, block);
  EXPECT_EQ(facts.orientation, Orientation::kUpright);
  // ReadExifFacts finds the date again in the block that was written.
  EXPECT_EQ(ReadExifFacts(facts.exif).taken, "2024:05:06 07:08:09");
}

TEST(JpegCodec, RefusesAnExifBlockTooLargeForASegmentBeforeWriting) {
  Image image;
  SetSamples(image, Pattern(8, 8, 3), 96, 96);
  Bytes block = DateExifBlock("2024:05:06 07:08:09");
  // The largest block accepted; a write with it still succeeds.
  block.resize(kLargestExifBlock);  // padding after the TIFF data
  EXPECT_FALSE(Save(image, {}, JpegCodec({.exif = block})).empty());
  // One byte more must be refused before any byte reaches the stream.
  block.push_back(0);
  MemoryStream stream;
  EXPECT_EQ(test::ErrorOf<JpegError>([&] { JpegCodec({.exif = block}).Write(image, stream, {}); }),
            "Exif block too large");
  EXPECT_TRUE(stream.Data().empty());
}

// Every entry of an Exif block as libexif reads it, adding and dropping
// nothing: (directory, tag, value as text).
using ExifEntries = std::vector<std::tuple<int, int, std::string>>;
// Lists each entry of every directory in order, with its raw data bytes as the text.
ExifEntries EntriesOf(const Bytes& block) {
  ExifData* data = test::NewLiteralExifData();
  // Keeps tags that libexif does not know, so nothing in the block is dropped unseen.
  exif_data_unset_option(data, EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
  exif_data_load_data(data, block.data(), static_cast<unsigned>(block.size()));
  ExifEntries entries;
  for (int ifd = 0; ifd < EXIF_IFD_COUNT; ++ifd) {
    const ExifContent* content = data->ifd[ifd];
    for (unsigned i = 0; i < content->count; ++i) {
      const ExifEntry* entry = content->entries[i];
      entries.emplace_back(ifd, entry->tag,
                           std::string(reinterpret_cast<const char*>(entry->data), entry->size));
    }
  }
  // libexif's data size is the size of a thumbnail, which the block must not hold.
  EXPECT_EQ(data->size, 0u) << "a thumbnail";
  // The block must be written little-endian.
  EXPECT_EQ(exif_data_get_byte_order(data), EXIF_BYTE_ORDER_INTEL);
  exif_data_unref(data);
  return entries;
}

TEST(ExifDateBlock, HoldsTheTwoDatesAndNothingElse) {
  const std::string date = "2024:05:06 07:08:09";
  // The Exif value counts the terminating zero, so the expected text holds it too.
  const std::string value = date + '\0';
  EXPECT_EQ(EntriesOf(DateExifBlock(date)),
            (ExifEntries{{EXIF_IFD_0, 0x0132, value}, {EXIF_IFD_EXIF, 0x9003, value}}));
}

TEST(ExifDateBlock, TakesOnlyDatesInExifsForm) {
  EXPECT_FALSE(DateExifBlock("1999:12:31 23:59:59").empty());
  // Empty text, a date without time, other separators, a trailing space, a short or non-digit
  // field and a tab are all refused; only the exact "YYYY:MM:DD HH:MM:SS" form of 19 characters
  // passes.
  for (const char* date : {"", "2024:05:06", "2024-05-06 07:08:09", "2024:05:06 07:08:09 ",
                           " 2024:05:06 07:08:0", "2024:05:06 07:08:0x", "2024:05:06\t07:08:09"}) {
    SCOPED_TRACE(date);
    EXPECT_FALSE(IsExifDate(date));
    // A refused date gives an empty block rather than an error.
    EXPECT_TRUE(DateExifBlock(date).empty());
  }
}

}  // namespace
}  // namespace corvelle
