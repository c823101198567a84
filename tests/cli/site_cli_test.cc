// corvelle-cli album --output: the defaults that make a site, and the
// combinations it refuses.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/pictures.h"
#include "support/run_cli.h"
#include "support/temp_dir.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;
using test::CliResult;
using test::RunCli;

// Tests album with --output, which writes a site into a separate folder instead of beside the
// pictures. Every test starts with a src folder holding two green JPEGs, 2000 x 1000 and 300 x
// 200. Their names put IMG 9 before IMG 10 in natural order. Album appends the given options after
// the source, the output folder and -q.
class SiteCli : public ::testing::Test {
 protected:
  SiteCli() {
    fs::create_directory(dir_ / "src");
    test::WritePicture(dir_ / "src/IMG 10.jpg", 2000, 1000, ImageFormat::kRgb24, 0x00C000);
    test::WritePicture(dir_ / "src/IMG 9.jpg", 300, 200, ImageFormat::kRgb24, 0x00C000);
  }
  CliResult Album(std::vector<std::string> options) {
    std::vector<std::string> args = {"album", dir_ / "src", "--output", dir_ / "site", "-q"};
    args.insert(args.end(), options.begin(), options.end());
    return RunCli(args);
  }
  test::TempDir dir_;
};

// With --output: web copies of at most 1600 pixels, crop thumbnails, the
// natural order and the bundled gallery templates, which ask for 2x
// thumbnails.
TEST_F(SiteCli, OutputMakesAGalleryByDefault) {
  const CliResult run = Album({});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // 2000 x 1000 scaled to at most 1600 pixels keeps 2:1, which gives 1600 x 800.
  const auto web = test::ReadPicture(dir_ / "site/IMG 10_thumb_web.jpg");
  EXPECT_EQ(web->width(), 1600);
  EXPECT_EQ(web->height(), 800);
  const auto thumb = test::ReadPicture(dir_ / "site/IMG 9_thumb.jpg");
  EXPECT_EQ(thumb->width(), 120);
  // Pixel (1, 1) lies at the corner, where a 3:2 picture placed whole in a square box would leave
  // background.
  EXPECT_TRUE(test::ColourNear(thumb->GetPixelColour(1, 1), 0x00C000));  // cropped: no white
  EXPECT_TRUE(fs::exists(dir_ / "site/IMG 9_thumb@2x.jpg"));
  const std::string index = test::ReadFile(dir_ / "site/index.html");
  // Natural order compares 9 with 10 as numbers, while plain character order would put "IMG 10"
  // first.
  EXPECT_LT(index.find("IMG 9.html"), index.find("IMG 10.html"));
  // Nothing is written into the pictures' folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "src"), fs::directory_iterator()), 2);
}

TEST_F(SiteCli, RefusesWhatWouldMakeNoSite) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--web-size", "0", "--originals", "none"},
       "A site with --web-size 0 and --originals none would show no pictures"},
      {{"--prune", "--no-prune"}, "Give --prune or --no-prune, not both"},
      {{"--originals", "hard"}, "--originals: Check hard value in {"},
  };
  // Each refusal is a usage error with exit code 2, and it must come before any site folder is
  // created.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const CliResult run = Album(c.args);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir_ / "site"));
  }
  // --no-prune without --output is refused in the same way.
  const CliResult in_place = RunCli({"album", dir_ / "src", "--no-prune"});
  EXPECT_EQ(in_place.exit_code, 2);
  EXPECT_NE(in_place.err.find("--no-prune needs --output"), std::string::npos) << in_place.err;
}

}  // namespace
}  // namespace corvelle
