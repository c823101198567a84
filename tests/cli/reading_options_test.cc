// How corvelle-cli reads pictures: the --max-pixels limit of every command
// that reads them, --exact for thumbnails, and pictures turned upright by
// their Exif orientation.
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/registry.h"
#include "support/files.h"
#include "support/pictures.h"
#include "support/run_cli.h"
#include "support/temp_dir.h"
#include "thumbs/thumbnail_creator.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;
using test::CliResult;
using test::RunCli;

// Runs corvelle-cli as a separate program through RunCli on pictures written into a fresh
// temporary folder for each test, then checks exit codes, standard error and the files written.
// PathOf joins a name onto that folder, so every input and output stays inside it. The first test
// passes --max-pixels to five commands. The second compares the album and thumbs output byte for
// byte against a thumbnail made in process by ThumbnailCreator. The third checks that resize gives
// upright pixels for pictures stored turned.
class ReadingOptionsTest : public ::testing::Test {
 protected:
  std::string PathOf(const std::string& name) const { return dir_ / name; }

  test::TempDir dir_;
};

TEST_F(ReadingOptionsTest, EveryCommandThatReadsPicturesTakesMaxPixels) {
  // 40 x 30 is 1200 pixels, so a limit of 1199 refuses the picture and a limit of 1200 admits it.
  test::WritePicture(PathOf("p.jpg"), 40, 30, ImageFormat::kRgb24);
  fs::create_directory(PathOf("album"));
  test::WritePicture(PathOf("album/q.jpg"), 40, 30, ImageFormat::kRgb24);
  const std::string too_large = "Picture too large (40 \u00D7 30)";
  struct Case {
    std::vector<std::string> args;
    int exit_code;  // when the limit refuses the picture
    std::string err;
  };
  // info, convert and resize fail with exit code 1 when the limit refuses their only picture,
  // while thumbs and album skip it with a warning and still end with 0.
  const std::vector<Case> cases = {
      {{"info", PathOf("p.jpg")}, 1, "corvelle-cli: " + PathOf("p.jpg") + ": " + too_large},
      {{"convert", PathOf("p.jpg"), PathOf("out.bmp")}, 1, "corvelle-cli: " + too_large},
      {{"resize", "--width", "4", "--height", "3", PathOf("p.jpg"), PathOf("out.bmp")},
       1,
       "corvelle-cli: " + too_large},
      {{"thumbs", PathOf("p.jpg")},
       0,
       "corvelle-cli: warning: skipped " + PathOf("p.jpg") + ": " + too_large},
      {{"album", PathOf("album")},
       0,
       "corvelle-cli: warning: skipped " + PathOf("album/q.jpg") + ": " + too_large},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    std::vector<std::string> args = c.args;
    // The options go right after the command name, so args[1] is "--max-pixels" and args[2] is its
    // value, which the later steps overwrite in place.
    args.insert(args.begin() + 1, {"--max-pixels", "1199"});
    CliResult run = RunCli(args);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    EXPECT_EQ(run.err, c.err + "\n");

    // At exactly 1200 pixels the picture passes the limit, so the run must succeed and write
    // nothing to standard error.
    args[2] = "1200";
    run = RunCli(args);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");

    // Zero, a negative number and a non-number are all refused as usage errors, with exit code 2,
    // for every command.
    for (const char* wrong : {"0", "-1", "many"}) {
      args[2] = wrong;
      EXPECT_EQ(RunCli(args).exit_code, 2) << wrong;
    }
  }
}

// --exact gives the thumbnail of the whole picture, the same in the album
// and the thumbs command; without it a large JPEG is read reduced.
TEST_F(ReadingOptionsTest, ExactThumbnailsOnRequest) {
  // A fixed seed makes the random colours, and so the thumbnails, the same on every run; the
  // detail they give is what makes a reduced read differ in bytes from the exact one.
  std::mt19937 random(1);
  test::WritePicture(PathOf("photo.jpg"), 400, 300, ImageFormat::kRgb24,
                     [&](int, int) { return static_cast<std::uint32_t>(random() & 0xFFFFFF); });
  // The reference is made in process with the same 120 x 120 box that the thumbs run below is
  // given, and with exact reading switched on.
  ThumbnailCreator creator;
  creator.set_width(120);
  creator.set_height(120);
  creator.set_exact(true);
  ASSERT_TRUE(creator.MakeThumbnail(PathOf("photo.jpg"), PathOf("expected.jpg")));
  const std::vector<std::uint8_t> exact = test::ReadBytes(PathOf("expected.jpg"));

  fs::create_directory(PathOf("album"));
  fs::copy_file(PathOf("photo.jpg"), PathOf("album/photo.jpg"));
  // album is given no size, so its default box must give the same bytes as the 120 x 120
  // reference; the second run without --exact overwrites photo_thumb.jpg and must no longer match.
  ASSERT_EQ(RunCli({"album", "--exact", PathOf("album")}).exit_code, 0);
  EXPECT_EQ(test::ReadBytes(PathOf("album/photo_thumb.jpg")), exact);
  ASSERT_EQ(RunCli({"album", PathOf("album")}).exit_code, 0);
  EXPECT_NE(test::ReadBytes(PathOf("album/photo_thumb.jpg")), exact);

  const std::vector<std::string> thumbs = {"thumbs",   "--width", "120",
                                           "--height", "120",     PathOf("photo.jpg")};
  std::vector<std::string> exact_thumbs = thumbs;
  // --exact goes in right after the command name, ahead of the size options, and leaves the plain
  // list unchanged for the second run.
  exact_thumbs.insert(exact_thumbs.begin() + 1, "--exact");
  ASSERT_EQ(RunCli(exact_thumbs).exit_code, 0);
  EXPECT_EQ(test::ReadBytes(PathOf("photo_thumb.jpg")), exact);
  ASSERT_EQ(RunCli(thumbs).exit_code, 0);
  EXPECT_NE(test::ReadBytes(PathOf("photo_thumb.jpg")), exact);
}

// W x H is the size of the picture as it is shown: a picture stored turned
// comes out upright at that size, with no tag to turn it again.
TEST_F(ReadingOptionsTest, ResizeShowsATurnedPictureUpright) {
  // SCOPED_TRACE prints the orientation as its integer value, because the enum has no printer of
  // its own.
  for (const Orientation orientation : {Orientation::kTurnedRight, Orientation::kTurned180}) {
    SCOPED_TRACE(static_cast<int>(orientation));
    // Each picture has four coloured quarters, which test::kMarkedQuarters lists row by row as
    // they look once upright.
    test::WriteMarkedPhoto(PathOf("photo.jpg"), orientation);
    // The empty string stands for the default filter and is inserted only when it is not empty.
    for (const std::string filter : {"", "--filter=triangle"}) {
      std::vector<std::string> args = {
          "resize", "--width", "80", "--height", "40", PathOf("photo.jpg"), PathOf("small.jpg")};
      if (!filter.empty()) args.insert(args.begin() + 1, filter);
      const CliResult run = RunCli(args);
      ASSERT_EQ(run.exit_code, 0) << run.err;
      const auto small = test::ReadPicture(PathOf("small.jpg"));
      ASSERT_EQ(small->width(), 80);
      ASSERT_EQ(small->height(), 40);
      // Quarters 0 and 1 are the top row, sampled at y 8, and quarters 2 and 3 the bottom row, at
      // y 32. Even quarters are sampled at x 15 and odd ones at x 65. Each point lies well inside
      // its 40 x 20 quarter of the 80 x 40 result.
      for (int quarter = 0; quarter < 4; ++quarter) {
        const ColourRGB colour =
            small->GetPixelColour(quarter % 2 == 0 ? 15 : 65, quarter < 2 ? 8 : 32);
        EXPECT_TRUE(test::ColourNear(colour, test::kMarkedQuarters[quarter / 2][quarter % 2]))
            << filter << " quarter " << quarter << ": " << std::hex << colour;
      }
      // info must still read the result, which has no orientation tag that would turn it again.
      EXPECT_EQ(RunCli({"info", PathOf("small.jpg")}).exit_code, 0);
    }
  }
}

}  // namespace
}  // namespace corvelle
