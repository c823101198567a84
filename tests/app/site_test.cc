// The album as a site: a tree that is only read, published into an output
// folder with web copies, crop and 2x thumbnails, covers and an order of
// its own, and kept in step with the tree by later runs.
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/album.h"
#include "app/exif_builder.h"
#include "app/manifest.h"
#include "app/picture_order.h"
#include "image/registry.h"
#include "support/as_nobody.h"
#include "support/error_of.h"
#include "support/files.h"
#include "support/pictures.h"
#include "support/temp_dir.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

constexpr ColourRGB kRed = 0xE00000, kGreen = 0x00C000, kBlue = 0x0000E0;

// A 200 x 100 picture: a red quarter, a green half and a blue quarter, so
// that a centre crop to a square is green to its edges.
void WriteBands(const std::string& path) {
  test::WritePicture(path, 200, 100, ImageFormat::kRgb24, [](int x, int) {
    return x < 50 ? kRed : x < 150 ? kGreen : kBlue;
  });
}

// A JPEG whose Exif block says when it was taken.
void WriteTakenAt(const std::string& path, const std::string& taken) {
  test::WritePicture(path, 20, 10, ImageFormat::kRgb24);
  test::ExifBuilder exif(true);
  WriteFile(path, test::WithSegment(ReadFile(path), exif.Segment({}, {test::AsciiField(0x9003, taken)})));
}

class SiteTest : public ::testing::Test {
 protected:
  SiteTest() {
    fs::create_directory(Source());
    WriteFile(dir_ / "index.tpl", "<#FOLDERS covers hidpi>|<#THUMBSTABLE hidpi>");
    WriteFile(dir_ / "picture.tpl",
              "<#PICTURE>|<#PICTURE sized alt>|<#PICTURE_NEXT>|<#ORIGINAL>|<#LINK_PREV>|<#LINK_NEXT>");
    settings_.root_folder = Source();
    settings_.output_folder = Site();
    settings_.index_template = dir_ / "index.tpl";
    settings_.picture_template = dir_ / "picture.tpl";
    settings_.width = settings_.height = "40";
    settings_.columns = "2";
    settings_.web_size = 64;
    settings_.fit = ThumbnailFit::kCrop;
    settings_.order = PictureOrder::kNatural;
    settings_.prune = true;
    options_.jobs = 1;
    options_.on_skipped = [this](const std::string& picture, const std::string&) {
      skipped_.push_back(picture);
    };
  }

  std::string Source() const { return dir_ / "source"; }
  std::string Site() const { return dir_ / "site"; }
  std::string In(const std::string& folder, const std::string& name) const { return folder + "/" + name; }
  AlbumRunSummary Run() { return RunAlbum(settings_, options_); }

  // A tree with every case a site treats on its own: names that share a
  // stem or meet the index page, hidden names, a picture that cannot be
  // read, a subfolder with a cover and one without.
  void MakeTree() {
    WriteBands(In(Source(), "IMG 2.jpg"));
    test::WritePicture(In(Source(), "IMG 10.jpg"), 30, 20, ImageFormat::kRgb24, kRed);
    test::WritePicture(In(Source(), "a.jpg"), 30, 20, ImageFormat::kRgb24, kGreen);
    test::WritePicture(In(Source(), "a.bmp"), 30, 20, ImageFormat::kRgb24, kBlue);
    test::WritePicture(In(Source(), "index.jpg"), 30, 20, ImageFormat::kRgb24, kBlue);
    test::WritePicture(In(Source(), ".hidden.jpg"), 30, 20, ImageFormat::kRgb24);
    WriteFile(In(Source(), "broken.jpg"), "not a picture");
    fs::create_directories(In(Source(), "Trip/.git"));
    fs::create_directory(In(Source(), "Empty"));
    test::WritePicture(In(Source(), "Trip/x.jpg"), 30, 20, ImageFormat::kRgb24);
    test::WritePicture(In(Source(), "Trip/.git/y.jpg"), 30, 20, ImageFormat::kRgb24);
  }

  // Every file below `root` (links included, folders not) with its
  // modification time, by its path below `root`.
  static std::map<std::string, std::int64_t> FileTimes(const std::string& root) {
    std::map<std::string, std::int64_t> times;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (entry.is_directory() && !entry.is_symlink()) continue;
      struct stat st;
      lstat(entry.path().c_str(), &st);
      times[fs::relative(entry.path(), root)] =
          std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
    }
    return times;
  }
  static std::set<std::string> Files(const std::string& root) {
    std::set<std::string> names;
    for (const auto& [name, time] : FileTimes(root)) names.insert(name);
    return names;
  }

  test::TempDir dir_;
  AlbumSettings settings_;
  AlbumRunOptions options_;
  std::vector<std::string> skipped_;
};

const std::set<std::string> kSiteFiles = {
    ".corvelle-manifest", "index.html",
    // The originals, and the files of each picture under a name of its own.
    "a.bmp", "a.jpg", "IMG 2.jpg", "IMG 10.jpg", "index.jpg",
    "a.html", "a_thumb.bmp", "a_thumb@2x.bmp", "a_thumb_web.jpg",
    "a~2.html", "a~2_thumb.jpg", "a~2_thumb@2x.jpg", "a~2_thumb_web.jpg",
    "IMG 2.html", "IMG 2_thumb.jpg", "IMG 2_thumb@2x.jpg", "IMG 2_thumb_web.jpg",
    "IMG 10.html", "IMG 10_thumb.jpg", "IMG 10_thumb@2x.jpg", "IMG 10_thumb_web.jpg",
    "index~2.html", "index~2_thumb.jpg", "index~2_thumb@2x.jpg", "index~2_thumb_web.jpg",
    "Empty/index.html",
    "Trip/index.html", "Trip/x.jpg", "Trip/x.html", "Trip/x_thumb.jpg", "Trip/x_thumb@2x.jpg",
    "Trip/x_thumb_web.jpg"};

TEST_F(SiteTest, PublishesTheTreeIntoTheOutputFolderAndLeavesItUntouched) {
  MakeTree();
  const std::map<std::string, std::int64_t> source_before = FileTimes(Source());
  const AlbumRunSummary summary = Run();

  EXPECT_EQ(FileTimes(Source()), source_before);
  EXPECT_EQ(Files(Site()), kSiteFiles);
  EXPECT_EQ(skipped_, std::vector<std::string>{In(Source(), "broken.jpg")});
  EXPECT_EQ(summary.folders, 3);
  // Folders and pictures in natural order; the picture that cannot be read
  // has no tile; a folder's cover is its first picture.
  EXPECT_EQ(ReadFile(In(Site(), "index.html")),
            "<table class=\"albumtable\">\r\n"
            "<tr><td><a href=\"Empty/index.html\"><span class=\"caption\">Empty</span></a></td>"
            "<td><a href=\"Trip/index.html\"><img src=\"Trip/x_thumb.jpg\" "
            "srcset=\"Trip/x_thumb@2x.jpg 2x\" alt=\"\"><span class=\"caption\">Trip</span></a></td>"
            "</tr>\r\n"
            "</table>\r\n|"
            "<table class=\"albumtable\">\r\n"
            "<tr><td><a href=\"a.html\"><img src=\"a_thumb.bmp\" srcset=\"a_thumb@2x.bmp 2x\"></a></td>"
            "<td><a href=\"a~2.html\"><img src=\"a~2_thumb.jpg\" srcset=\"a~2_thumb@2x.jpg 2x\"></a></td></tr>\r\n"
            "<tr><td><a href=\"IMG 2.html\"><img src=\"IMG 2_thumb.jpg\" srcset=\"IMG%202_thumb@2x.jpg 2x\"></a></td>"
            "<td><a href=\"IMG 10.html\"><img src=\"IMG 10_thumb.jpg\" srcset=\"IMG%2010_thumb@2x.jpg 2x\"></a></td></tr>\r\n"
            "<tr><td><a href=\"index~2.html\"><img src=\"index~2_thumb.jpg\" srcset=\"index~2_thumb@2x.jpg 2x\"></a></td>"
            "<td></td></tr>\r\n"
            "</table>\r\n");
  EXPECT_EQ(ReadFile(In(Site(), "IMG 2.html")),
            "<img src=\"IMG 2_thumb_web.jpg\">|"
            "<img src=\"IMG 2_thumb_web.jpg\" width=\"64\" height=\"32\" alt=\"IMG 2\">|"
            "IMG 10_thumb_web.jpg|IMG 2.jpg|a~2.html|IMG 10.html");
  EXPECT_EQ(ReadFile(In(Site(), "index~2.html")),
            "<img src=\"index~2_thumb_web.jpg\">|"
            "<img src=\"index~2_thumb_web.jpg\" width=\"30\" height=\"20\" alt=\"index\">|"
            "|index.jpg|IMG 10.html|#");

  // Workers write the same site.
  settings_.output_folder = dir_ / "site2";
  options_.jobs = 3;
  Run();
  EXPECT_EQ(Files(settings_.output_folder), kSiteFiles);
  for (const std::string& name : kSiteFiles) {
    if (name == ".corvelle-manifest") continue;
    EXPECT_EQ(ReadFile(In(settings_.output_folder, name)), ReadFile(In(Site(), name))) << name;
  }
}

// The files of a picture: the crop thumbnail filled by the picture's
// centre, the 2x one at twice its size, the web copy fitted within the web
// size and turned upright.
TEST_F(SiteTest, MakesCropThumbnailsAndUprightWebCopies) {
  WriteBands(In(Source(), "bands.jpg"));
  test::WriteMarkedPhoto(In(Source(), "turned.jpg"), Orientation::kTurnedRight);
  Run();
  for (const auto& [name, side] : {std::pair{"bands_thumb.jpg", 40}, {"bands_thumb@2x.jpg", 80}}) {
    SCOPED_TRACE(name);
    const auto thumb = test::ReadPicture(In(Site(), name));
    ASSERT_EQ(thumb->width(), side);
    ASSERT_EQ(thumb->height(), side);
    for (const int x : {1, side / 2, side - 2})
      for (const int y : {1, side - 2}) EXPECT_TRUE(test::ColourNear(thumb->GetPixelColour(x, y), kGreen));
  }
  const auto bands = test::ReadPicture(In(Site(), "bands_thumb_web.jpg"));
  EXPECT_EQ(bands->width(), 64);
  EXPECT_EQ(bands->height(), 32);
  const auto turned = test::ReadPicture(In(Site(), "turned_thumb_web.jpg"));
  ASSERT_EQ(turned->width(), 64);
  ASSERT_EQ(turned->height(), 32);
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 2; ++column)
      EXPECT_TRUE(test::ColourNear(turned->GetPixelColour(8 + column * 32, 8 + row * 16),
                                   test::kMarkedQuarters[row][column]));
}

TEST_F(SiteTest, RefusesAnOutputFolderItMayNotWriteInto) {
  MakeTree();
  fs::create_directory(dir_ / "others");
  WriteFile(dir_ / "others/notes.txt", "mine");
  const std::string rule = "; choose a folder outside it";
  const struct {
    std::string output;
    std::string message;
  } cases[] = {
      {In(Source(), "site"), "The output folder \"" + In(Source(), "site") +
                                 "\" lies inside the pictures folder \"" + Source() + "\"" + rule},
      {Source(), "The output folder \"" + Source() + "\" lies inside the pictures folder \"" +
                     Source() + "\"" + rule},
      {dir_.path(), "The output folder \"" + dir_.path() + "\" contains the pictures folder \"" +
                        Source() + "\"" + rule},
      {In(Source(), "Trip/../new"), "The output folder \"" + In(Source(), "Trip/../new") +
                                        "\" lies inside the pictures folder \"" + Source() + "\"" + rule},
      {dir_ / "others", "The output folder \"" + dir_ / "others" +
                            "\" holds files that Corvelle did not write; give --force to write "
                            "into it anyway"},
      {dir_ / "others/notes.txt", "The output folder \"" + dir_ / "others/notes.txt" +
                                      "\" is a file, not a folder"},
  };
  const std::map<std::string, std::int64_t> before = FileTimes(dir_.path());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    settings_.output_folder = c.output;
    EXPECT_EQ(test::ErrorOf<Error>([&] { Run(); }), c.message);
    EXPECT_EQ(FileTimes(dir_.path()), before);
  }
  // Given leave, it writes beside what is there and keeps it.
  settings_.output_folder = dir_ / "others";
  settings_.force = true;
  Run();
  EXPECT_EQ(ReadFile(dir_ / "others/notes.txt"), "mine");
  EXPECT_TRUE(fs::exists(dir_ / "others/IMG 2.html"));
}

// A later run removes exactly the files of the pictures and folders that
// are gone; a file a person put into the site stays, and a run with
// nothing changed rewrites nothing.
TEST_F(SiteTest, KeepsTheSiteInStepWithTheTree) {
  MakeTree();
  Run();
  WriteFile(In(Site(), "notes.txt"), "mine");
  WriteFile(In(Site(), "Trip/notes.txt"), "mine too");
  settings_.incremental = true;
  const std::map<std::string, std::int64_t> before = FileTimes(Site());
  AlbumRunSummary summary = Run();
  EXPECT_EQ(summary.thumbnails, 0);
  EXPECT_EQ(summary.pages, 0);
  std::map<std::string, std::int64_t> after = FileTimes(Site());
  after.erase(".corvelle-manifest");
  std::map<std::string, std::int64_t> expected = before;
  expected.erase(".corvelle-manifest");
  EXPECT_EQ(after, expected);

  fs::remove(In(Source(), "IMG 10.jpg"));
  fs::remove_all(In(Source(), "Empty"));
  fs::remove_all(In(Source(), "Trip"));
  settings_.incremental = false;
  summary = Run();
  std::set<std::string> remaining = kSiteFiles;
  for (const char* gone : {"IMG 10.jpg", "IMG 10.html", "IMG 10_thumb.jpg", "IMG 10_thumb@2x.jpg",
                           "IMG 10_thumb_web.jpg", "Empty/index.html", "Trip/index.html",
                           "Trip/x.jpg", "Trip/x.html", "Trip/x_thumb.jpg", "Trip/x_thumb@2x.jpg",
                           "Trip/x_thumb_web.jpg"})
    remaining.erase(gone);
  remaining.insert({"notes.txt", "Trip/notes.txt"});
  EXPECT_EQ(Files(Site()), remaining);
  EXPECT_EQ(summary.removed, 12);
  EXPECT_FALSE(fs::exists(In(Site(), "Empty")));
  EXPECT_EQ(ReadFile(In(Site(), "Trip/notes.txt")), "mine too");
}

// A library that may not be written (a share, a card, another user's
// folder) is published all the same.
TEST_F(SiteTest, PublishesAReadOnlyTree) {
  MakeTree();
  fs::create_directory(dir_ / "out");
  fs::permissions(dir_ / "out", fs::perms::all);
  chmod(dir_.path().c_str(), 0755);
  for (const auto& entry : fs::recursive_directory_iterator(Source()))
    fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::remove);
  fs::permissions(Source(), fs::perms::owner_write, fs::perm_options::remove);
  settings_.output_folder = dir_ / "out/site";
  const std::map<std::string, std::int64_t> before = FileTimes(Source());
  const test::ChildResult result = test::RunAsNobody([this] {
    RunAlbum(settings_, options_);
    return 0;
  });
  fs::permissions(Source(), fs::perms::owner_write, fs::perm_options::add);
  ASSERT_EQ(result.exit_code, 0);
  EXPECT_EQ(FileTimes(Source()), before);
  EXPECT_EQ(Files(settings_.output_folder), kSiteFiles);
  EXPECT_EQ(test::ReadBytes(In(settings_.output_folder, "IMG 2.jpg")),
            test::ReadBytes(In(Source(), "IMG 2.jpg")));
}

// In place, --web-size puts web copies beside the pictures and the bare
// PICTURE shows them; a later run takes them for no pictures.
TEST_F(SiteTest, WebCopiesInPlace) {
  WriteBands(In(Source(), "bands.jpg"));
  settings_.output_folder.clear();
  settings_.fit = ThumbnailFit::kBox;
  settings_.order = PictureOrder::kName;
  settings_.prune = false;
  WriteFile(dir_ / "picture.tpl", "<#PICTURE>|<#ORIGINAL>");
  Run();
  Run();
  EXPECT_EQ(Files(Source()), (std::set<std::string>{"bands.jpg", "bands.html", "bands_thumb.jpg",
                                                    "bands_thumb@2x.jpg", "bands_thumb_web.jpg",
                                                    "index.html"}));
  EXPECT_EQ(ReadFile(In(Source(), "bands.html")), "<img src=\"bands_thumb_web.jpg\">|bands.jpg");
  const auto thumb = test::ReadPicture(In(Source(), "bands_thumb.jpg"));
  EXPECT_TRUE(test::ColourNear(thumb->GetPixelColour(20, 1), 0xFFFFFF));  // the box rule
}

TEST_F(SiteTest, OrdersPicturesByTheDateTaken) {
  WriteTakenAt(In(Source(), "a.jpg"), "2024:05:03 10:00:00");
  WriteTakenAt(In(Source(), "b.jpg"), "2024:05:01 10:00:00");
  WriteTakenAt(In(Source(), "c.jpg"), "2024:05:02 10:00:00");
  WriteTakenAt(In(Source(), "d.jpg"), "2024:05:01 10:00:00");
  WriteFile(dir_ / "index.tpl", "<#THUMBSTABLE>");
  settings_.order = PictureOrder::kDate;
  settings_.columns = "4";
  Run();
  EXPECT_EQ(ReadFile(In(Site(), "index.html")),
            "<table class=\"albumtable\">\r\n<tr>"
            "<td><a href=\"b.html\"><img src=\"b_thumb.jpg\"></a></td>"
            "<td><a href=\"d.html\"><img src=\"d_thumb.jpg\"></a></td>"
            "<td><a href=\"c.html\"><img src=\"c_thumb.jpg\"></a></td>"
            "<td><a href=\"a.html\"><img src=\"a_thumb.jpg\"></a></td></tr>\r\n</table>\r\n");
}

TEST(NaturalOrder, ComparesDigitsAsNumbersAndLettersWithoutCase) {
  const std::vector<std::string> sorted = {"7", "007", "IMG 2", "img 3", "IMG 10", "IMG 10a",
                                           "IMG 100", "x"};
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    for (std::size_t j = 0; j < sorted.size(); ++j)
      EXPECT_EQ(NaturalLess(sorted[i], sorted[j]), i < j) << sorted[i] << " / " << sorted[j];
  }
}

}  // namespace
}  // namespace corvelle
