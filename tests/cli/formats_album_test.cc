// The album over pictures of the newer formats: passed over in place unless
// asked for, taken by a site; thumbnails in a format that browsers show,
// and a web copy on the page of a picture they do not show.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/heif.h"
#include "support/pictures.h"
#include "support/run_cli.h"
#include "support/temp_dir.h"
#include "support/tiff.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;
using test::CliResult;
using test::RunCli;

class FormatsAlbum : public ::testing::Test {
 protected:
  FormatsAlbum() {
    fs::create_directory(dir_ / "src");
    test::WritePicture(dir_ / "src/a.jpg", 40, 30, ImageFormat::kRgb24, 0x00C000);
    test::WritePicture(dir_ / "src/b.png", 40, 30, ImageFormat::kPalette8, 0x00C000);
    test::TiffSpec tiff{.width = 40, .height = 30};
    tiff.samples.assign(40 * 30 * 3, 0x80);
    test::WriteBytes(dir_ / "src/c.tif", test::WriteTiff(tiff));
    test::HeifPicture heic;
    heic.width = 64;
    heic.height = 32;
    heic.colour = [](int x, int y) { return test::Quadrants(x, y, 64, 32); };
    heic.orientation = 6;
    test::WriteBytes(dir_ / "src/d.heic", test::EncodeHeif(heic));
    WriteTemplates();
  }
  void WriteTemplates() {
    test::WriteFile(dir_ / "index.tpl", "<#THUMBSTABLE>");
    test::WriteFile(dir_ / "picture.tpl", "<#PICTURE>");
  }
  void Album(const std::string& root, std::vector<std::string> options) {
    std::vector<std::string> args = {"album", root, "-q", "--index-template", dir_ / "index.tpl",
                                     "--picture-template", dir_ / "picture.tpl"};
    args.insert(args.end(), options.begin(), options.end());
    const CliResult run = RunCli(args);
    EXPECT_EQ(run.exit_code, 0) << run.err;
  }
  std::set<std::string> Files(const std::string& folder) const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
  }
  test::TempDir dir_;
};

TEST_F(FormatsAlbum, InPlaceTheNewerFormatsWaitForTheOption) {
  Album(dir_ / "src", {});
  EXPECT_EQ(Files(dir_ / "src"), (std::set<std::string>{"a.jpg", "b.png", "c.tif", "d.heic",
                                                          "a.html", "a_thumb.jpg", "index.html"}));
  Album(dir_ / "src", {"--all-formats"});
  EXPECT_EQ(Files(dir_ / "src"),
            (std::set<std::string>{"a.jpg", "b.png", "c.tif", "d.heic", "a.html", "a_thumb.jpg",
                                   "b.html", "b_thumb.png", "c.html", "c_thumb.jpg",
                                   "c_thumb_web.jpg", "d.html", "d_thumb.jpg", "d_thumb_web.jpg",
                                   "index.html"}));
  EXPECT_EQ(test::ReadFile(dir_ / "src/b.html"), "<img src=\"b.png\">");
  EXPECT_EQ(test::ReadFile(dir_ / "src/c.html"), "<img src=\"c_thumb_web.jpg\">");
  // The phone's picture, turned by its own transformation, is turned once.
  const auto web = test::ReadPicture(dir_ / "src/d_thumb_web.jpg");
  EXPECT_EQ(web->width(), 32);
  EXPECT_EQ(web->height(), 64);
}

TEST_F(FormatsAlbum, ASiteTakesEveryFormatAndKeepsThemOnARerun) {
  Album(dir_ / "src", {"--output", dir_ / "site"});
  for (const char* name : {"b_thumb.png", "c_thumb.jpg", "d_thumb.jpg", "c_thumb_web.jpg",
                           "d_thumb_web.jpg", "b.png", "c.tif", "d.heic"})
    EXPECT_TRUE(fs::exists(dir_ / ("site/" + std::string(name)))) << name;
  const CliResult rerun = RunCli({"album", dir_ / "src", "--output", dir_ / "site",
                                  "--incremental", "--index-template", dir_ / "index.tpl",
                                  "--picture-template", dir_ / "picture.tpl"});
  EXPECT_EQ(rerun.exit_code, 0) << rerun.err;
  EXPECT_NE(rerun.out.find("1 folder, 0 pages, 0 thumbnails, 0 skipped, 0 removed"),
            std::string::npos)
      << rerun.out;
}

}  // namespace
}  // namespace corvelle
