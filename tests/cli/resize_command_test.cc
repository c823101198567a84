// corvelle-cli resize, run as a program on BMP files made here.
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codecs/bmp_builder.h"
#include "support/files.h"
#include "support/gif.h"
#include "support/heif.h"
#include "support/run_cli.h"
#include "support/temp_dir.h"
#include "support/tiff.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;
using test::CliResult;
using testing_bmp::BmpSpec;
using testing_bmp::BuildBmp;

// Tests the resize command by running corvelle-cli as a separate program on BMP files built in a
// temporary folder, then reading back the BMP info header of what it wrote. RunResize splits an
// option string at blanks, so no argument passed through it can contain a space. WriteBmp makes
// inputs whose pixels hold their own coordinates. ReadHeader takes the width, height and bit count
// straight from the file bytes, without decoding. The tests cover output sizes and formats, the
// rules for giving a size, refused options, failing reads and writes, and reading every input
// format.
class ResizeCommandTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return folder_ / name; }

  // Runs "corvelle-cli resize" with `arguments` split at the blanks.
  CliResult RunResize(const std::string& arguments) const {
    std::vector<std::string> args = {"resize"};
    std::istringstream words(arguments);
    for (std::string word; words >> word;) args.push_back(word);
    return test::RunCli(args);
  }

  // A bottom-up 24-bit BMP whose pixel (x, y) has blue x, green y, red 100.
  void WriteBmp(const std::string& name, int width, int height) const {
    BmpSpec spec;
    spec.width = width;
    spec.height = height;
    // BMP rows are padded to a multiple of 4 bytes: a width of 7 needs 21 bytes and is stored in
    // 24.
    const std::size_t row_bytes = (std::size_t(width) * 3 + 3) / 4 * 4;
    spec.pixels.assign(row_bytes * std::size_t(height), 0);
    for (int y = 0; y < height; ++y) {
      // Bottom-up storage puts picture row y at file row height - 1 - y, so the top row of the
      // picture is the last one in the buffer.
      std::uint8_t* row = &spec.pixels[row_bytes * std::size_t(height - 1 - y)];
      for (int x = 0; x < width; ++x) {
        // The uint8_t cast keeps coordinates modulo 256, so in the 300-pixel-wide strip the blue
        // values repeat after x 255.
        row[3 * x] = std::uint8_t(x);
        row[3 * x + 1] = std::uint8_t(y);
        row[3 * x + 2] = 100;
      }
    }
    test::WriteBytes(Path(name), BuildBmp(spec));
  }

  // Width, height and bit count from a BMP file's info header.
  struct Header {
    int width = 0;
    int height = 0;
    int bits = 0;
  };
  Header ReadHeader(const std::string& name) const {
    const std::vector<std::uint8_t> bytes = test::ReadBytes(Path(name));
    // A file shorter than the 14-byte file header plus the 40-byte info header gives an all-zero
    // Header, which matches no expected case, so a missing or cut-off output fails the checks.
    if (bytes.size() < 54) return {};
    // Reads count bytes from offset at as little-endian: the loop starts at the highest byte, so
    // the bytes 0x28 0x00 0x00 0x00 give 40.
    auto get = [&](std::size_t at, int count) {
      int v = 0;
      for (int i = count - 1; i >= 0; --i) v = v * 256 + bytes[at + std::size_t(i)];
      return v;
    };
    // Offsets 18, 22 and 28 hold the width, the height and the bits per pixel in the BMP info
    // header that follows the file header.
    return {get(18, 4), get(22, 4), get(28, 2)};
  }

  test::TempDir folder_;
};

TEST_F(ResizeCommandTest, WritesTheResizedPicture) {
  WriteBmp("in.bmp", 40, 30);
  struct Case {
    std::string options;
    Header expected;
  };
  // Filter names are accepted in any letter case, as MITCHELL shows, and gray8 and mono1 give
  // 8-bit and 1-bit BMPs.
  const std::vector<Case> cases = {
      {"--width 20 --height 10", {20, 10, 24}},
      {"--width 7 --height 50 --filter lanczos3", {7, 50, 24}},
      {"--width 20 --height 10 --format gray8", {20, 10, 8}},
      {"--width 3 --height 2 --filter MITCHELL --format mono1", {3, 2, 1}},
  };
  // Every case overwrites out.bmp, so the header read each time is that of the current case's
  // output.
  for (const Case& c : cases) {
    const CliResult outcome = RunResize(c.options + " " + Path("in.bmp") + " " + Path("out.bmp"));
    EXPECT_EQ(outcome.exit_code, 0) << c.options << ": " << outcome.err;
    const Header header = ReadHeader("out.bmp");
    EXPECT_EQ(header.width, c.expected.width) << c.options;
    EXPECT_EQ(header.height, c.expected.height) << c.options;
    EXPECT_EQ(header.bits, c.expected.bits) << c.options;
  }

  // In place: the picture is read before it is replaced.
  EXPECT_EQ(RunResize("--width 8 --height 6 " + Path("in.bmp") + " " + Path("in.bmp")).exit_code, 0);
  // A width of 8, where the input had 40, shows that the file now holds the resized picture.
  EXPECT_EQ(ReadHeader("in.bmp").width, 8);
}

// --fit keeps the proportions within the box, a side alone keeps them too,
// both sides stretch; sides round to the nearest pixel, at least 1.
TEST_F(ResizeCommandTest, TheSizeKeepsTheProportionsUnlessBothSidesAreGiven) {
  // 192 x 256 is a 3:4 portrait, and the strip's 300 x 2 makes the scaled height come out below
  // one pixel.
  WriteBmp("portrait.bmp", 192, 256);
  WriteBmp("strip.bmp", 300, 2);
  struct Case {
    std::string size;
    std::string picture;
    int width;
    int height;
  };
  // For --fit, the scale is the smaller of the two ratios. 160x120 on 192 x 256 takes 120/256 =
  // 0.46875, which gives 90 x 120. --width 101 gives 101 * 256 / 192 = 134.67, rounded to 135.
  // --height 100 gives 100 * 192 / 256 = 75. The × sign and the sides 0xA0 and 0x78 must give the
  // same box as 160x120.
  const Case cases[] = {
      {"--fit 160x120", "portrait.bmp", 90, 120},
      {"--fit 160×120", "portrait.bmp", 90, 120},
      {"--fit 0xA0x0x78", "portrait.bmp", 90, 120},    // hexadecimal sides
      {"--fit 1000x1000", "portrait.bmp", 750, 1000},  // enlarged
      {"--fit 100x1000", "strip.bmp", 100, 1},         // 0.67 rounds to 1
      {"--fit 40x1000", "strip.bmp", 40, 1},           // 0.27 is kept at 1
      {"--width 100", "portrait.bmp", 100, 133},       // 133.33
      {"--width 101", "portrait.bmp", 101, 135},       // 134.67
      {"--height 100", "portrait.bmp", 75, 100},
      {"--height 2", "strip.bmp", 300, 2},
      {"--width 100 --height 100", "portrait.bmp", 100, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size + " " + c.picture);
    const CliResult run = RunResize(c.size + " " + Path(c.picture) + " " + Path("out.bmp"));
    // ASSERT stops at the first failing case, so a stale out.bmp is never blamed on a later case.
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(ReadHeader("out.bmp").width, c.width);
    EXPECT_EQ(ReadHeader("out.bmp").height, c.height);
  }
}

TEST_F(ResizeCommandTest, RefusesSizesGivenTwoWaysOrNotAtAll) {
  WriteBmp("in.bmp", 4, 4);
  // The same help text follows both the conflict error and the missing-size error. Its example,
  // 1920 x 2560 fitted into 1600x1200, gives 900 x 1200 by the same rule as the 90 x 120 case
  // above.
  const std::string ways =
      "The size: --fit WxH scales to fit in W x H keeping the proportions (a 1920 x 2560\n"
      "picture fits 1600x1200 as 900 x 1200); --width W alone or --height H alone keeps the\n"
      "proportions; --width W with --height H stretches to exactly W x H.\n";
  const std::string files = " " + Path("in.bmp") + " " + Path("out.bmp");
  // A malformed box and a zero side quote the refused value instead of printing the help text, and
  // each case compares the whole of standard error.
  const std::pair<std::string, std::string> cases[] = {
      {"--fit 2x2 --width 2",
       "corvelle-cli: --fit cannot be given with --width or --height: --fit keeps the "
       "proportions, --width with --height stretches.\n" +
           ways},
      {"",
       "corvelle-cli: Give the size: --fit WxH, --width W, --height H, or both --width and "
       "--height.\n" +
           ways},
      {"--fit 2by2",
       "corvelle-cli: --fit takes a box WxH of two whole numbers from 1, such as 1600x1200.\n"
       "Refused: --fit \"2by2\"\n"},
      {"--fit 0x5",
       "corvelle-cli: --fit takes a box WxH of two whole numbers from 1, such as 1600x1200.\n"
       "Refused: --fit \"0x5\"\n"},
      {"--height 0",
       "corvelle-cli: Width and height values must be positive integer numbers.\n"
       "Refused: --height \"0\" (below 1)\n"},
  };
  for (const auto& [size, err] : cases) {
    SCOPED_TRACE(size);
    const CliResult run = RunResize(size + files);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err, err);
    // No refused size may leave an output file behind.
    EXPECT_FALSE(fs::exists(Path("out.bmp")));
  }
}

TEST_F(ResizeCommandTest, ReportsFailures) {
  WriteBmp("in.bmp", 4, 4);
  struct Case {
    std::string arguments;
    int status;
    std::string errors;  // expected start of stderr
  };
  // An unsupported extension, a GIF output, the bell filter at 1 x 5, a missing input and a
  // missing output folder all fail with exit code 1. The unknown filter name box and a zero width
  // are usage errors with exit code 2.
  const std::vector<Case> cases = {
      {"--width 2 --height 2 " + Path("in.bmp") + " " + Path("out.pcx"), 1,
       "corvelle-cli: \"" + Path("out.pcx") + "\": .pcx files are not supported; supported "
       "formats: "},
      {"--width 2 --height 2 " + Path("in.bmp") + " " + Path("out.gif"), 1,
       "corvelle-cli: Writing GIF files is not supported\n"},
      {"--width 1 --height 5 --filter bell " + Path("in.bmp") + " " + Path("out.bmp"), 1,
       "corvelle-cli: Destination graphic too small\n"},
      {"--width 2 --height 2 " + Path("missing.bmp") + " " + Path("out.bmp"), 1,
       "corvelle-cli: Cannot open file \"" + Path("missing.bmp") + "\". "},
      {"--width 2 --height 2 " + Path("in.bmp") + " " + Path("no/such/out.bmp"), 1,
       "corvelle-cli: Cannot create file \"" + Path("no/such/out.bmp") + "\". "},
      {"--width 2 --height 2 --filter box " + Path("in.bmp") + " " + Path("out.bmp"), 2, ""},
      {"--width 0 --height 2 " + Path("in.bmp") + " " + Path("out.bmp"), 2, ""},
  };
  for (const Case& c : cases) {
    const CliResult outcome = RunResize(c.arguments);
    EXPECT_EQ(outcome.exit_code, c.status) << c.arguments << ": " << outcome.err;
    // An empty expected prefix always matches, so the two usage-error cases check only their exit
    // codes.
    EXPECT_EQ(outcome.err.substr(0, c.errors.size()), c.errors) << c.arguments;
    EXPECT_FALSE(fs::exists(Path("out.bmp"))) << c.arguments;
  }
  // The GIF case writes to out.gif instead of out.bmp, so that file needs its own check.
  EXPECT_FALSE(fs::exists(Path("out.gif")));
}

// Every format that is read is resized, whatever the letter case of its
// name; the result is written in OUT's format (a palette GIF as PNG, or as
// JPEG once made true colour with --format).
TEST_F(ResizeCommandTest, ReadsEveryFormat) {
  // The upper-case .GIF and .HEIC extensions check that input formats are recognised in any letter
  // case.
  test::WriteBytes(Path("logo.GIF"), test::LogoGif(40, 20, true));
  test::TiffSpec tiff{.width = 40, .height = 20};
  // Three samples per pixel, every sample 0x80, fill the 40 x 20 TIFF with one flat colour.
  tiff.samples.assign(40 * 20 * 3, 0x80);
  test::WriteBytes(Path("scan.tiff"), test::WriteTiff(tiff));
  test::HeifPicture heif;
  heif.width = 40;
  heif.height = 20;
  heif.colour = [](int x, int y) { return test::Quadrants(x, y, 40, 20); };
  test::WriteBytes(Path("phone.HEIC"), test::EncodeHeif(heif));
  // The same HEIF picture coded with AV1 is written as an AVIF file.
  heif.compression = heif_compression_AV1;
  test::WriteBytes(Path("web.avif"), test::EncodeHeif(heif));
  WriteBmp("photo.bmp", 40, 20);
  // The WebP input comes from the program's own convert command, so this step must succeed before
  // the loop can test it.
  ASSERT_EQ(test::RunCli({"convert", Path("photo.bmp"), Path("photo.webp")}).exit_code, 0);
  // Each string names an input and an output, and the output's extension picks the format it is
  // written in.
  for (const char* run : {"logo.GIF logo.png", "logo.GIF logo.bmp", "scan.tiff scan.jpg",
                          "phone.HEIC phone.png", "web.avif web.jpg", "photo.webp photo.png"}) {
    std::istringstream names(run);
    std::string in, out;
    names >> in >> out;
    // --width 20 alone keeps the 2:1 proportions, so every 40 x 20 input must come out 20 x 10.
    const CliResult result = RunResize("--width 20 " + Path(in) + " " + Path(out));
    EXPECT_EQ(result.exit_code, 0) << run << ": " << result.err;
    const CliResult info = test::RunCli({"info", Path(out)});
    // rfind with position 0 checks that info's line starts with the path and the size, and leaves
    // the format that follows unchecked.
    EXPECT_EQ(info.out.rfind(Path(out) + ": 20x10 ", 0), 0u) << info.out;
  }
  // The palette GIF is written as JPEG only after --format rgb24 makes it true colour.
  EXPECT_EQ(RunResize("--width 20 --format rgb24 " + Path("logo.GIF") + " " + Path("logo.jpg"))
                .exit_code,
            0);
}

}  // namespace
}  // namespace corvelle
