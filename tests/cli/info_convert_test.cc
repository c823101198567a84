// The info and convert commands, run as the real program.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codecs/bmp_builder.h"
#include "support/files.h"
#include "support/heif.h"
#include "support/run_cli.h"
#include "support/temp_dir.h"
#include "support/tiff.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;
using testing_bmp::BmpSpec;
using testing_bmp::BuildBmp;
using testing_bmp::Bytes;
using test::CliResult;

// Each test gets its own temporary folder, which holds every file the test writes and is where the
// program runs, so arguments can be plain relative names.
class InfoConvertTest : public ::testing::Test {
 protected:
  std::string PathOf(const std::string& name) const { return dir_ / name; }

  // Names are resolved against the fixture folder through PathOf, so the test writes exactly the
  // files the command line names.
  void WriteBytes(const std::string& name, const Bytes& bytes) const {
    test::WriteBytes(PathOf(name), bytes);
  }

  Bytes ReadBytes(const std::string& name) const { return test::ReadBytes(PathOf(name)); }

  // Runs corvelle-cli with `args` in the temporary folder, so that file names
  // appear in its output as given.
  CliResult RunCli(const std::vector<std::string>& args) const {
    return test::RunCli(args, dir_.path());
  }

  test::TempDir dir_;
};

// 2835 pixels per metre is 2835 × 0.0254 ≈ 72.0 dpi, which info reports as 72x72. Each row of
// three 1-bit pixels is padded to four bytes, so the eight pixel bytes are two rows with one bit
// set in each.
Bytes MonoFile() {  // 3 × 2, palette (white, black), 72 dpi
  BmpSpec spec;
  spec.width = 3;
  spec.height = 2;
  spec.bits = 1;
  spec.x_pels_per_metre = spec.y_pels_per_metre = 2835;
  spec.palette = {0xFFFFFF, 0x000000};
  spec.pixels = {0x80, 0, 0, 0, 0x40, 0, 0, 0};
  return BuildBmp(spec);
}

// A header size of 12 selects the small header whose palette entries take three bytes each. The
// single pixel byte 0x1F holds two 4-bit indices, 1 and 15.
Bytes Os2File() {  // 2 × 1, 4 bits, 16 three-byte palette entries, no resolution
  BmpSpec spec;
  spec.header_size = 12;
  spec.width = 2;
  spec.bits = 4;
  spec.palette.assign(16, 0x102030);
  spec.pixels = {0x1F, 0, 0, 0};
  return BuildBmp(spec);
}

TEST_F(InfoConvertTest, InfoPrintsOneLinePerFile) {
  WriteBytes("mono.bmp", MonoFile());
  WriteBytes("OLD.BMP", Os2File());
  BmpSpec colour;
  colour.width = 4;
  // 3780 pixels per metre × 0.0254 ≈ 96 dpi and 11811 × 0.0254 ≈ 300 dpi, giving the "96x300 dpi"
  // below. Twelve bytes are four 3-byte pixels, already a multiple of four, so the row needs no
  // padding.
  colour.x_pels_per_metre = 3780;
  colour.y_pels_per_metre = 11811;
  colour.pixels.assign(12, 0);
  WriteBytes("colour.bmp", BuildBmp(colour));

  const CliResult run = RunCli({"info", "mono.bmp", "OLD.BMP", "colour.bmp"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out,
            "mono.bmp: 3x2 Mono1 72x72 dpi, 2 colours\n"
            "OLD.BMP: 2x1 Palette4 0x0 dpi, 16 colours\n"
            "colour.bmp: 4x1 Rgb24 96x300 dpi\n");
  EXPECT_EQ(run.err, "");
}

TEST_F(InfoConvertTest, InfoReportsEveryFailingFileAndListsTheRest) {
  WriteBytes("good.bmp", MonoFile());
  WriteBytes("broken.bmp", Bytes{'B', 'M', 1, 2, 3});
  WriteBytes("notes.txt", Bytes{'h', 'i'});

  // The missing file comes first, yet the good one is still listed: a failure does not stop the
  // run, it only turns the exit code to 1.
  const CliResult run = RunCli({"info", "missing.bmp", "good.bmp", "broken.bmp", "notes.txt"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "good.bmp: 3x2 Mono1 72x72 dpi, 2 colours\n");
  std::vector<std::string> lines;
  std::string line;
  for (std::istringstream err(run.err); std::getline(err, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 3u) << run.err;
  // rfind(prefix, 0) == 0 is a starts-with test. Only the prefix is fixed, because the rest of the
  // message is the system's or the reader's own wording.
  EXPECT_EQ(lines[0].rfind("corvelle-cli: missing.bmp: ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("corvelle-cli: broken.bmp: Cannot read bitmap: ", 0), 0u) << lines[1];
  // The formats are the registry's, whatever codecs it holds.
  EXPECT_EQ(lines[2].rfind("corvelle-cli: \"notes.txt\": .txt files are not supported; "
                           "supported formats: Bitmap file (.bmp), JPEG (.jpg, .jpeg)",
                           0),
            0u)
      << lines[2];
}

TEST_F(InfoConvertTest, ConvertRewritesInTheTargetsLayout) {
  WriteBytes("old.bmp", Os2File());
  const CliResult run = RunCli({"convert", "old.bmp", "new.bmp"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");

  const Bytes written = ReadBytes("new.bmp");
  // 54 is the 14-byte file header plus the 40-byte info header, 64 is 16 palette entries of four
  // bytes, and 4 is the one row of two 4-bit pixels padded to four bytes.
  ASSERT_EQ(written.size(), 54u + 64 + 4);
  EXPECT_EQ(written[10], 118);  // pixel data after 16 four-byte entries
  EXPECT_EQ(written[14], 40);   // Windows info header
  // The palette colour 0x102030 is stored blue first, then green, then red, then a zero byte, so
  // it reads 30 20 10 00.
  EXPECT_EQ(Bytes(written.begin() + 54, written.begin() + 58), (Bytes{0x30, 0x20, 0x10, 0}));
  EXPECT_EQ(Bytes(written.end() - 4, written.end()), (Bytes{0x1F, 0, 0, 0}));
  EXPECT_EQ(RunCli({"info", "new.bmp"}).out, "new.bmp: 2x1 Palette4 0x0 dpi, 16 colours\n");
}

TEST_F(InfoConvertTest, ConvertFailuresLeaveTheTargetAsItWas) {
  WriteBytes("good.bmp", MonoFile());
  WriteBytes("broken.bmp", Bytes{'n', 'o', 'p', 'e'});
  WriteBytes("kept.jpg", Bytes{'k', 'e', 'e', 'p'});
  struct Case {
    std::vector<std::string> args;
    std::string message_start;
  };
  const std::vector<Case> cases = {
      {{"convert", "good.bmp", "out.xyz"},
       "corvelle-cli: \"out.xyz\": .xyz files are not supported; supported formats: "},
      {{"convert", "broken.bmp", "out.bmp"}, "corvelle-cli: Cannot read bitmap: "},
      {{"convert", "missing.bmp", "out.bmp"}, "corvelle-cli: Cannot open file \"missing.bmp\". "},
      {{"convert", "good.bmp", "no/such/folder.bmp"},
       "corvelle-cli: Cannot create file \"no/such/folder.bmp\". No such file or directory\n"},
      // The JPEG writer takes no 1-bit pictures: the existing file stays.
      {{"convert", "good.bmp", "kept.jpg"}, "corvelle-cli: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1] + " -> " + c.args[2]);
    const CliResult run = RunCli(c.args);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err.rfind(c.message_start, 0), 0u) << run.err;
    // kept.jpg existed before the run, so instead of its absence the test checks after the loop
    // that its bytes are unchanged.
    if (c.args[2] != "kept.jpg") {
      EXPECT_FALSE(fs::exists(PathOf(c.args[2])));
    }
  }
  EXPECT_EQ(ReadBytes("kept.jpg"), (Bytes{'k', 'e', 'e', 'p'}));
  // The three files are good.bmp, broken.bmp and kept.jpg. Any target or leftover file from a
  // failed conversion would raise the count.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 3)
      << "no temporary files left behind";
}

TEST_F(InfoConvertTest, ConvertsThroughPngAndWebp) {
  WriteBytes("mono.bmp", MonoFile());
  ASSERT_EQ(RunCli({"convert", "mono.bmp", "mono.png"}).exit_code, 0);
  // WebP keeps no resolution: the picture reads at the screen's.
  ASSERT_EQ(RunCli({"convert", "mono.png", "colour.webp"}).exit_code, 0);
  // Going back to PNG keeps the 96 dpi that the WebP reading gave, since none of the original
  // resolution survived the round trip.
  ASSERT_EQ(RunCli({"convert", "colour.webp", "back.png"}).exit_code, 0);
  const CliResult run = RunCli({"info", "mono.png", "colour.webp", "back.png"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out,
            "mono.png: 3x2 Mono1 72x72 dpi, 2 colours\n"
            "colour.webp: 3x2 Rgb24 96x96 dpi\n"
            "back.png: 3x2 Rgb24 96x96 dpi\n");

  const CliResult refused = RunCli({"convert", "mono.png", "mono.gif"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.err, "corvelle-cli: Writing GIF files is not supported\n");
  EXPECT_FALSE(fs::exists(PathOf("mono.gif")));
}

// HEIF and TIFF files are read like any other (a HEIC turned by its own
// transformations comes out upright), and not written.
TEST_F(InfoConvertTest, ReadOnlyFormatsAreReadAndNotWritten) {
  test::HeifPicture heic;
  heic.width = 64;
  heic.height = 32;
  heic.colour = [](int x, int y) { return test::Quadrants(x, y, 64, 32); };
  // With orientation 6 the 64 × 32 picture is reported as 32x64, so the transformation is applied
  // while reading. The JPEG written from it keeps that upright size.
  heic.orientation = 6;
  WriteBytes("photo.heic", test::EncodeHeif(heic));
  // A resolution of 300 comes out as 300x300 dpi. The upper-case extension is still recognised as
  // TIFF.
  test::TiffSpec tiff{.width = 3, .height = 2, .resolution = 300};
  tiff.samples.assign(3 * 2 * 3, 0x80);
  WriteBytes("scan.TIF", test::WriteTiff(tiff));

  const CliResult info = RunCli({"info", "photo.heic", "scan.TIF"});
  EXPECT_EQ(info.exit_code, 0) << info.err;
  EXPECT_EQ(info.out,
            "photo.heic: 32x64 Rgb24 96x96 dpi\n"
            "scan.TIF: 3x2 Rgb24 300x300 dpi\n");
  EXPECT_EQ(info.err, "");

  for (const char* source : {"photo.heic", "scan.TIF"}) {
    const CliResult run = RunCli({"convert", source, std::string(source) + ".jpg"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
  }
  EXPECT_EQ(RunCli({"info", "photo.heic.jpg"}).out, "photo.heic.jpg: 32x64 Rgb24 96x96 dpi\n");

  for (const char* target : {"out.tif", "out.avif"}) {
    const CliResult run = RunCli({"convert", "scan.TIF", target});
    EXPECT_EQ(run.exit_code, 1);
    // Index 4 is the first letter after "out.", which is 't' for out.tif and 'a' for out.avif, and
    // so picks the expected format name.
    EXPECT_EQ(run.err, std::string("corvelle-cli: Writing ") +
                           (target[4] == 't' ? "TIFF" : "HEIF") + " files is not supported\n");
    EXPECT_FALSE(fs::exists(PathOf(target)));
  }
}

}  // namespace
}  // namespace corvelle
