// What an album run can be trusted with: links that stay relative, pages
// that stay UTF-8, no write outside its tree, a record of what it wrote
// that re-runs and pruning rely on, and no leftovers.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/album.h"
#include "app/manifest.h"
#include "image/registry.h"
#include "image/stream.h"
#include "platform/file.h"
#include "support/files.h"
#include "support/pictures.h"
#include "support/temp_dir.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// An album root inside a temporary folder, with templates that show every
// link a page holds.
class RecordTest : public ::testing::Test {
 protected:
  RecordTest() {
    fs::create_directory(Root());
    WriteFile(dir_ / "index.tpl", "<#FOLDERS><#THUMBSTABLE>");
    WriteFile(dir_ / "picture.tpl", "<#PICNAME>|<#PICTURE>|<#LINK_PREV>|<#LINK_NEXT>");
    settings_.root_folder = Root();
    settings_.index_template = dir_ / "index.tpl";
    settings_.picture_template = dir_ / "picture.tpl";
    settings_.width = settings_.height = "40";
    settings_.columns = "4";
    options_.jobs = 1;
    options_.on_skipped = [this](const std::string& picture, const std::string& reason) {
      warnings_.push_back("skipped " + picture + ": " + reason);
    };
    options_.on_warning = [this](const std::string& warning) { warnings_.push_back(warning); };
  }

  std::string Root() const { return dir_ / "root"; }
  std::string Path(const std::string& name) const { return Root() + "/" + name; }
  AlbumRunSummary Run() { return RunAlbum(settings_, options_); }

  // The modification time of every file in the tree but the record, by its
  // path below the root.
  std::map<std::string, std::int64_t> FileTimes() const {
    std::map<std::string, std::int64_t> times;
    for (const auto& entry : fs::recursive_directory_iterator(Root())) {
      if (!entry.is_regular_file() || entry.path().filename() == Manifest::kFileName) continue;
      struct stat st;
      lstat(entry.path().c_str(), &st);
      times[fs::relative(entry.path(), Root())] =
          std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
    }
    return times;
  }
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& [name, time] : FileTimes()) names.insert(name);
    return names;
  }

  TempDir dir_;
  AlbumSettings settings_;
  AlbumRunOptions options_;
  std::vector<std::string> warnings_;
};

// A ":" before the first "/" would make a link's start a URL scheme that
// the browser follows ("javascript:" runs script): such links start "./".
TEST_F(RecordTest, LinksThatWouldReadAsASchemeStayRelative) {
  WriteFile(Path("javascript:alert(document.domain).jpg"), "");
  WriteFile(Path("Trip: Paris.bmp"), "");
  fs::create_directory(Path("data:text"));
  settings_.skip_thumbs = true;
  Run();
  EXPECT_EQ(ReadFile(Path("index.html")),
            "<table class=\"albumtable\">\r\n"
            "<tr><td><a href=\"./data:text/index.html\">data:text</a></td></tr>\r\n"
            "</table>\r\n"
            "<table class=\"albumtable\">\r\n"
            "<tr><td><a href=\"./javascript:alert(document.domain).html\"><img "
            "src=\"./javascript:alert(document.domain)_thumb.jpg\"></a></td>"
            "<td><a href=\"./Trip: Paris.html\"><img src=\"./Trip: Paris_thumb.bmp\"></a></td>"
            "<td></td><td></td></tr>\r\n"
            "</table>\r\n");
  EXPECT_EQ(ReadFile(Path("Trip: Paris.html")),
            "Trip: Paris|<img src=\"./Trip: Paris.bmp\">|./javascript:alert(document.domain).html|#");
}

// A name that is not UTF-8 keeps its bytes in links (percent-encoded, so
// that the browser asks for that very file) and shows U+FFFD as text: the
// page stays UTF-8.
TEST_F(RecordTest, PagesStayUtf8WhateverTheNames) {
  WriteFile(Path("caf\xe9.jpg"), "");
  WriteFile(Path("\xe6\x97\xa5\xe6\x9c\xac.bmp"), "");  // valid UTF-8 stays as it is
  settings_.skip_thumbs = true;
  Run();
  EXPECT_EQ(ReadFile(Path("caf\xe9.html")),
            "caf\xef\xbf\xbd|<img src=\"caf%E9.jpg\">|#|\xe6\x97\xa5\xe6\x9c\xac.html");
  EXPECT_EQ(ReadFile(Path("\xe6\x97\xa5\xe6\x9c\xac.html")),
            "\xe6\x97\xa5\xe6\x9c\xac|<img src=\"\xe6\x97\xa5\xe6\x9c\xac.bmp\">|caf%E9.html|#");
}

// A link to a folder outside the tree is neither entered nor listed, with a
// warning; a link to a folder inside it is followed as before.
TEST_F(RecordTest, NoPageIsWrittenOutsideTheTree) {
  fs::create_directory(dir_ / "out");
  WriteFile(dir_ / "out/index.html", "someone else's");
  WriteFile(dir_ / "out/x.jpg", "");
  fs::create_directory(Path("inside"));
  fs::create_directory_symlink("../out", Path("link"));
  fs::create_directory_symlink("inside", Path("alias"));
  Run();
  EXPECT_EQ(ReadFile(dir_ / "out/index.html"), "someone else's");
  EXPECT_EQ(fs::directory_iterator(dir_ / "out") == fs::directory_iterator(), false);
  EXPECT_FALSE(fs::exists(dir_ / "out/x.html"));
  EXPECT_EQ(ReadFile(Path("index.html")),
            "<table class=\"albumtable\">\r\n"
            "<tr><td><a href=\"alias/index.html\">alias</a></td></tr>\r\n"
            "<tr><td><a href=\"inside/index.html\">inside</a></td></tr>\r\n"
            "</table>\r\n"
            "<table class=\"albumtable\">\r\n</table>\r\n");
  EXPECT_EQ(warnings_, std::vector<std::string>{"left out " + Path("link") +
                                                ": a link to a folder outside the album (" +
                                                fs::canonical(dir_ / "out").string() + ")"});
}

// A picture whose thumbnail name would pass the file system's limit is
// skipped with a warning; the rest of the album is made.
TEST_F(RecordTest, APictureWithTooLongANameIsSkipped) {
  const std::string long_name = std::string(250, 'n') + ".jpg";
  test::WritePicture(Path(long_name), 20, 20, ImageFormat::kRgb24);
  test::WritePicture(Path("short.jpg"), 20, 20, ImageFormat::kRgb24);
  const AlbumRunSummary summary = Run();
  EXPECT_EQ(Files(), (std::set<std::string>{long_name, "short.jpg", "short_thumb.jpg",
                                            "short.html", "index.html"}));
  EXPECT_EQ(summary.skipped, 1);
  EXPECT_EQ(warnings_, std::vector<std::string>{"skipped " + Path(long_name) +
                                                ": its thumbnail or page name would be too long"});
}

// A picture replaced by another whose modification time is older (cp -p,
// rsync -a, tar x) gets a new thumbnail: its record no longer matches.
TEST_F(RecordTest, APictureReplacedWithAnOlderTimeGetsANewThumbnail) {
  settings_.incremental = true;
  test::WritePicture(Path("a.bmp"), 20, 20, ImageFormat::kRgb24, 0xFF0000);
  Run();
  test::WritePicture(dir_ / "b.bmp", 20, 20, ImageFormat::kRgb24, 0x0000FF);
  const struct timespec past[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir_ / "b.bmp").c_str(), past, 0), 0);
  fs::copy_file(dir_ / "b.bmp", Path("a.bmp"), fs::copy_options::overwrite_existing);
  ASSERT_EQ(utimensat(AT_FDCWD, Path("a.bmp").c_str(), past, 0), 0);  // as cp -p leaves it
  Run();
  EXPECT_EQ(test::ReadPicture(Path("a_thumb.bmp"))->GetPixelColour(20, 20), 0x0000FFu);
}

// A stand-in for a picture still being written while the run reads it: its
// reader adds a byte to the file as it reads it, as long as it is told to.
std::string growing_picture;

class GrowingCodec : public Codec {
 public:
  std::string Name() const override { return "TGrowingGraphic"; }
  bool CanRead(Stream&) const override { return true; }
  void Read(Stream& stream, Image& image, const ProgressEvent&) const override {
    std::uint8_t value = 0;
    stream.ReadBuffer(&value, 1);
    image.NewImage(1, 1, ImageFormat::kGray8, nullptr, 0, 0);
    image.SetPixelIndex(0, 0, value);
    if (!growing_picture.empty()) std::ofstream(growing_picture, std::ios::app) << 'x';
  }
  void Write(const Image& image, Stream& stream, const ProgressEvent&) const override {
    const std::uint8_t value = image.GetPixelIndex(0, 0);
    stream.WriteBuffer(&value, 1);
  }
};

// A picture that changed while it was read is made anew on the next run,
// and kept once it holds still.
TEST_F(RecordTest, APictureThatChangesWhileReadIsRemadeNextRun) {
  static const bool registered = [] {
    RegisterCodec("GROW", "Growing test picture", std::make_shared<GrowingCodec>());
    return true;
  }();
  ASSERT_TRUE(registered);
  settings_.incremental = true;
  WriteFile(Path("a.grow"), "\x05");
  growing_picture = Path("a.grow");
  Run();
  growing_picture.clear();
  const std::int64_t first = FileTimes().at("a_thumb.grow");
  Run();
  const std::int64_t second = FileTimes().at("a_thumb.grow");
  EXPECT_NE(second, first);
  Run();
  EXPECT_EQ(FileTimes().at("a_thumb.grow"), second);
}

// Pruning removes exactly the files that earlier runs recorded for pictures
// and folders that are gone, while they are still as written; a page
// changed since stays with a warning, a file added by hand stays.
TEST_F(RecordTest, PruningRemovesWhatWasWrittenForWhatIsGone) {
  fs::create_directory(Path("trip"));
  for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "trip/d.bmp"})
    test::WritePicture(Path(name), 20, 20, ImageFormat::kRgb24);
  settings_.incremental = true;
  Run();
  fs::remove(Path("b.bmp"));
  fs::remove(Path("c.bmp"));
  fs::remove(Path("trip/d.bmp"));
  WriteFile(Path("c.html"), "my own words");
  WriteFile(Path("mine.html"), "added by hand");

  // Without --prune nothing goes.
  Run();
  EXPECT_TRUE(fs::exists(Path("b_thumb.bmp")));
  EXPECT_TRUE(fs::exists(Path("trip/d.html")));

  settings_.prune = true;
  const AlbumRunSummary summary = Run();
  EXPECT_EQ(Files(), (std::set<std::string>{"a.bmp", "a_thumb.bmp", "a.html", "index.html",
                                            "c.html", "mine.html", "trip/index.html"}));
  EXPECT_EQ(summary.removed, 5);  // b's and d's thumbnails and pages, c's thumbnail
  EXPECT_EQ(warnings_, std::vector<std::string>{"kept " + Path("c.html") +
                                                ": it was changed after it was written"});
}

// A record that cannot be read is no record: everything is made anew and
// nothing is removed on its word.
TEST_F(RecordTest, AnUnreadableRecordKeepsAndRemovesNothing) {
  test::WritePicture(Path("a.bmp"), 20, 20, ImageFormat::kRgb24);
  settings_.incremental = settings_.prune = true;
  Run();
  const std::string record = Path(std::string(Manifest::kFileName));
  std::string text = ReadFile(record);
  WriteFile(record, text.substr(0, text.size() - 3));
  WriteFile(Path("gone_thumb.bmp"), "x");
  const std::map<std::string, std::int64_t> before = FileTimes();
  Run();
  for (const auto& [name, time] : FileTimes()) {
    if (name == "a.bmp" || name == "gone_thumb.bmp") continue;
    EXPECT_NE(time, before.at(name)) << name;
  }
  EXPECT_TRUE(fs::exists(Path("gone_thumb.bmp")));
}

// Temporary files that a run ended between writing and renaming left are
// removed by the next run once they are a minute old.
TEST_F(RecordTest, LeftoverTemporaryFilesAreRemoved) {
  WriteFile(Path(".index.html.0123abcd.corvelle-tmp"), "old");
  WriteFile(Path(".a.html.wxyz9876.corvelle-tmp"), "in flight");
  WriteFile(Path(".notes.tmp"), "someone else's");
  const struct timespec past[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
  utimensat(AT_FDCWD, Path(".index.html.0123abcd.corvelle-tmp").c_str(), past, 0);
  utimensat(AT_FDCWD, Path(".notes.tmp").c_str(), past, 0);
  Run();
  EXPECT_EQ(Files(), (std::set<std::string>{".a.html.wxyz9876.corvelle-tmp", ".notes.tmp",
                                            "index.html"}));
}

class PageInputsTest;

// A change that an incremental re-run meets.
struct RerunChange {
  const char* name;
  void (*change)(PageInputsTest& test);
};

class PageInputsTest : public RecordTest, public ::testing::WithParamInterface<int> {
 public:
  // The pages of the tree, by path below the root.
  std::map<std::string, std::string> Pages() const {
    std::map<std::string, std::string> pages;
    for (const auto& entry : fs::recursive_directory_iterator(Root()))
      if (entry.path().extension() == ".html")
        pages[fs::relative(entry.path(), Root())] = ReadFile(entry.path());
    return pages;
  }
  using RecordTest::Path;
  std::string TemplatePath(const char* name) const { return dir_ / name; }
  AlbumSettings& settings() { return settings_; }
};

// An incremental re-run trusts a page it need not expand only while
// everything the page was made from is unchanged: after each change its
// pages are exactly those of a full run, with one job and with workers.
TEST_P(PageInputsTest, AnIncrementalRerunWritesWhatAFullRunWrites) {
  static const RerunChange kChanges[] = {
      {"template edited, its size and times put back",
       [](PageInputsTest& test) {
         const std::string path = test.TemplatePath("picture.tpl");
         struct stat st;
         ASSERT_EQ(stat(path.c_str(), &st), 0);
         std::string text = ReadFile(path);
         text[0] = text[0] == 'X' ? 'Y' : 'X';
         WriteFile(path, text);
         const struct timespec times[2] = {st.st_atim, st.st_mtim};
         ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
       }},
      {"picture replaced as cp -p leaves it",
       [](PageInputsTest& test) {
         const std::string path = test.Path("a.bmp");
         struct stat st;
         ASSERT_EQ(stat(path.c_str(), &st), 0);
         test::WritePicture(path, 30, 10, ImageFormat::kRgb24, 0x00FF00);
         const struct timespec times[2] = {st.st_atim, st.st_mtim};
         ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
       }},
      {"picture added",
       [](PageInputsTest& test) {
         test::WritePicture(test.Path("ab.bmp"), 20, 20, ImageFormat::kRgb24);
       }},
      {"picture removed", [](PageInputsTest& test) { fs::remove(test.Path("b.bmp")); }},
      {"folder added",
       [](PageInputsTest& test) {
         fs::create_directory(test.Path("new"));
         test::WritePicture(test.Path("new/n.bmp"), 20, 20, ImageFormat::kRgb24);
       }},
      {"columns changed", [](PageInputsTest& test) { test.settings().columns = "1"; }},
      {"nothing changed", [](PageInputsTest&) {}},
  };
  options_.jobs = GetParam();
  WriteFile(dir_ / "index.tpl", "<#FOLDERS covers><#THUMBSTABLE>");
  WriteFile(dir_ / "picture.tpl", "<#PICNAME>|<#PICTURE>|<#LINK_PREV>|<#LINK_NEXT>|<#PICINFO>");
  fs::create_directory(Path("trip"));
  for (const char* name : {"a.bmp", "b.bmp", "trip/c.bmp"})
    test::WritePicture(Path(name), 20, 20, ImageFormat::kRgb24);
  for (const RerunChange& change : kChanges) {
    SCOPED_TRACE(change.name);
    settings_.incremental = true;
    Run();
    const std::string record = Path(std::string(Manifest::kFileName));
    const auto record_time = fs::last_write_time(record);
    change.change(*this);
    Run();
    const std::map<std::string, std::string> incremental = Pages();
    // A run that changed nothing leaves the record's file as it is.
    if (std::string(change.name) == "nothing changed") {
      EXPECT_EQ(fs::last_write_time(record), record_time);
    }
    settings_.incremental = false;
    Run();
    EXPECT_EQ(incremental, Pages());
  }
}

INSTANTIATE_TEST_SUITE_P(Jobs, PageInputsTest, ::testing::Values(1, 2));

// Pages of a record that an earlier build wrote, which knew nothing of
// what a page was made from, are read and compared by their bytes.
TEST(Manifest, PagesWithoutInputsAreRead) {
  const std::optional<Manifest> record = Manifest::FromText(
      "corvelle manifest 1\npage\ta.html\t3\t4\t5\t6\t7\tff\n"
      "page\tb.html\t3\t4\t5\t6\t7\tff\t1a\n");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->Find("a.html")->inputs, 0u);
  EXPECT_EQ(record->Find("b.html")->inputs, 0x1Au);
  EXPECT_EQ(record->Find("b.html")->hash, 0xFFu);
  EXPECT_EQ(Manifest::FromText(record->ToText())->files(), record->files());
}

}  // namespace
}  // namespace corvelle
