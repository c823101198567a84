// The album over pictures of the newer formats: passed over in place unless
// asked for, taken by a site; thumbnails in a format that browsers show,
// and a web copy on the page of a picture they do not show.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/gif.h"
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
  // The summary line of a run, without its time.
  std::string Summary(const std::string& root, std::vector<std::string> options) {
    std::vector<std::string> args = {"album", root, "-q", "--index-template", dir_ / "index.tpl",
                                     "--picture-template", dir_ / "picture.tpl"};
    args.insert(args.end(), options.begin(), options.end());
    const CliResult run = RunCli(args);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    return test::WithoutSeconds(run.out);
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

// A picture of a format that is only read and that declares transparency
// gets PNG thumbnails (its 2x one too), which the pages name; the clear
// pixels are composed onto the white background all the same.
TEST_F(FormatsAlbum, TransparentPicturesGetPngThumbnails) {
  test::WriteBytes(dir_ / "src/logo.gif", test::LogoGif(40, 40, true));
  test::TiffSpec clear{.width = 40, .height = 30, .samples_per_pixel = 4,
                       .extra = EXTRASAMPLE_ASSOCALPHA};
  clear.samples.assign(40 * 30 * 4, 0);
  test::WriteBytes(dir_ / "src/e.tif", test::WriteTiff(clear));
  test::HeifPicture heic;
  heic.width = 32;
  heic.height = 32;
  heic.colour = [](int, int) { return 0x0000FFu; };
  heic.alpha = [](int x, int) { return std::uint8_t(x < 16 ? 0 : 255); };
  test::WriteBytes(dir_ / "src/f.heic", test::EncodeHeif(heic));
  test::WriteFile(dir_ / "index.tpl", "<#THUMBSTABLE hidpi>");

  Album(dir_ / "src", {"--all-formats"});
  const std::set<std::string> files = Files(dir_ / "src");
  for (const char* name : {"logo_thumb.png", "logo_thumb@2x.png", "e_thumb.png",
                           "e_thumb@2x.png", "e_thumb_web.jpg", "f_thumb.png", "f_thumb@2x.png",
                           "c_thumb.jpg", "d_thumb.jpg", "b_thumb.png"})
    EXPECT_TRUE(files.count(name)) << name;
  for (const char* name : {"logo_thumb.jpg", "e_thumb.jpg", "f_thumb.jpg"})
    EXPECT_FALSE(files.count(name)) << name;
  const std::string index = test::ReadFile(dir_ / "src/index.html");
  for (const char* link : {"src=\"logo_thumb.png\"", "logo_thumb@2x.png 2x", "src=\"e_thumb.png\"",
                           "src=\"f_thumb.png\"", "src=\"c_thumb.jpg\""})
    EXPECT_NE(index.find(link), std::string::npos) << link << " in " << index;
  const auto logo = test::ReadPicture(dir_ / "src/logo_thumb.png");
  EXPECT_EQ(logo->GetPixelColour(60, 60), 0xFFFFFFu);  // the clear middle
  EXPECT_EQ(logo->GetPixelColour(45, 45), 0x000000u);
  EXPECT_EQ(test::ReadPicture(dir_ / "src/e_thumb.png")->GetPixelColour(60, 60), 0xFFFFFFu);

  // A site names them alike.
  Album(dir_ / "src", {"--output", dir_ / "site"});
  for (const char* name : {"logo_thumb.png", "logo_thumb@2x.png", "e_thumb.png", "f_thumb.png"})
    EXPECT_TRUE(fs::exists(dir_ / ("site/" + std::string(name)))) << name;
}

// A picture edited to gain transparency: its new PNG thumbnail is made, and
// the old JPEG one goes only as the record allows, while it is as written.
TEST_F(FormatsAlbum, AThumbnailThatTurnsToPngReplacesTheOldOneAsTheRecordAllows) {
  test::WriteBytes(dir_ / "src/logo.gif", test::LogoGif(40, 40, false));
  const std::string src = dir_ / "src";
  // The site first: linking the originals into it changes the pictures'
  // status, which an incremental run in place would take for an edit.
  Album(src, {"--output", dir_ / "site"});
  Album(src, {"--all-formats", "--incremental"});
  ASSERT_TRUE(fs::exists(dir_ / "src/logo_thumb.jpg"));
  ASSERT_TRUE(fs::exists(dir_ / "site/logo_thumb.jpg"));

  test::WriteBytes(dir_ / "src/logo.gif", test::LogoGif(40, 40, true));
  // In place without pruning the old thumbnail stays, and on record.
  EXPECT_EQ(Summary(src, {"--all-formats", "--incremental"}),
            "1 folder, 1 page, 1 thumbnail, 0 skipped in T s\nDone\n");
  EXPECT_TRUE(fs::exists(dir_ / "src/logo_thumb.png"));
  EXPECT_TRUE(fs::exists(dir_ / "src/logo_thumb.jpg"));
  EXPECT_NE(test::ReadFile(dir_ / "src/index.html").find("logo_thumb.png"), std::string::npos);
  // A pruning run removes it then.
  EXPECT_EQ(Summary(src, {"--all-formats", "--incremental", "--prune"}),
            "1 folder, 0 pages, 0 thumbnails, 0 skipped, 1 removed in T s\nDone\n");
  EXPECT_FALSE(fs::exists(dir_ / "src/logo_thumb.jpg"));
  EXPECT_TRUE(fs::exists(dir_ / "src/logo_thumb.png"));

  // A site prunes by default, but not an old thumbnail changed since.
  test::WriteFile(dir_ / "site/logo_thumb.jpg", "edited by hand");
  const CliResult site = RunCli({"album", src, "--output", dir_ / "site", "--incremental",
                                 "--index-template", dir_ / "index.tpl", "--picture-template",
                                 dir_ / "picture.tpl"});
  EXPECT_EQ(site.exit_code, 0) << site.err;
  EXPECT_NE(site.err.find("kept " + (dir_ / "site/logo_thumb.jpg")), std::string::npos) << site.err;
  EXPECT_TRUE(fs::exists(dir_ / "site/logo_thumb.png"));
  // And back: the picture made opaque again gets a JPEG thumbnail anew,
  // and the PNG one, as written, goes.
  test::WriteBytes(dir_ / "src/logo.gif", test::LogoGif(40, 40, false));
  EXPECT_EQ(Summary(src, {"--output", dir_ / "site", "--incremental"}),
            "1 folder, 1 page, 1 thumbnail, 0 skipped, 1 removed in T s\nDone\n");
  EXPECT_EQ(test::ReadPicture(dir_ / "site/logo_thumb.jpg")->width(), 120);
  EXPECT_FALSE(fs::exists(dir_ / "site/logo_thumb.png"));
}

}  // namespace
}  // namespace corvelle
