// The tags that tell where a page stands in the album (FOLDERNAME,
// PARENT_LINK, BREADCRUMB), THUMBSTABLE's parameters and PICINFO, byte for
// byte on small album trees.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/album.h"
#include "app/exif_builder.h"
#include "support/files.h"
#include "support/pictures.h"
#include "support/temp_dir.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;
using test::AsciiField;
using test::ExifBuilder;
using test::RationalField;
using test::ReadFile;
using test::ShortField;
using test::WriteFile;

// Every ".html" file under `root` by its relative path, with its bytes.
std::map<std::string, std::string> HtmlFilesUnder(const std::string& root) {
  // Keys are paths relative to `root`, such as "Trip #1?/b&c.html", so one expected map can be
  // compared with trees reached through differently spelled roots.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // Only pages are collected, so the pictures touched beside them never reach the comparison.
    if (entry.is_regular_file() && entry.path().extension() == ".html")
      files[fs::relative(entry.path(), root).string()] = ReadFile(entry.path());
  }
  return files;
}

// An album root with a name that needs escaping, and both templates.
class TagsTest : public ::testing::Test {
 protected:
  // The root's name holds '&' and '<', so every tag that prints the root folder's name must escape
  // it. The template files are not written here, so each test calls Templates before RunAlbum.
  void SetUp() override {
    fs::create_directory(root());
    settings_.root_folder = root();
    settings_.index_template = dir_ / "index.tpl";
    settings_.picture_template = dir_ / "picture.tpl";
    settings_.width = "60";
    settings_.height = "60";
    settings_.columns = "3";
    settings_.skip_thumbs = true;
  }

  // Every page in these tests lies under this one path. In() joins with '/', so a name such as
  // "Trip #1?/b&c.jpg" lands in a subfolder.
  std::string root() const { return dir_ / "Photos & <Co>"; }
  std::string In(const std::string& name) const { return root() + "/" + name; }
  // Both templates are rewritten on each call, so a loop of cases can change them between runs of
  // the same tree.
  void Templates(const std::string& index, const std::string& picture) {
    WriteFile(dir_ / "index.tpl", index);
    WriteFile(dir_ / "picture.tpl", picture);
  }

  test::TempDir dir_;
  AlbumSettings settings_;
};

TEST_F(TagsTest, FolderNameParentLinkAndBreadcrumb) {
  // The names hold '#', '?' and quotes. In the expected text, only the quote changes, to &#39;,
  // while '#' and '?' stay as they are.
  fs::create_directories(In("Trip #1?/Day 'one'"));
  for (const char* name : {"a.jpg", "Trip #1?/b&c.jpg", "Trip #1?/Day 'one'/d.bmp"})
    test::Touch(In(name));
  // One template serves both kinds of page, so each page shows its folder name, its parent link
  // and its breadcrumb side by side.
  const std::string tags = "<#FOLDERNAME>|<#PARENT_LINK>|<#BREADCRUMB>\n";
  Templates(tags, tags);

  const std::string root_name = "Photos &amp; &lt;Co&gt;";
  const std::string trip = "Trip #1?";
  const std::string day = "Day &#39;one&#39;";
  auto nav = [](const std::string& inside) { return "<nav class=\"albumpath\">" + inside + "</nav>"; };
  auto link = [](const std::string& href, const std::string& name) {
    return "<a href=\"" + href + "\">" + name + "</a>";
  };
  // The last breadcrumb step is marked as current on a folder's index page. On a picture page the
  // same folder is a link to index.html instead, as a.html shows.
  auto here = [](const std::string& name) { return "<span aria-current=\"page\">" + name + "</span>"; };
  // The parent link is "#" at the root. A picture page gets the same parent link as its folder's
  // index, not a link to that index. Breadcrumb hrefs are built only from "../" and "index.html",
  // so folder names appear only as text. At depth 2, the root is "../../index.html".
  const std::map<std::string, std::string> expected = {
      {"index.html", root_name + "|#|" + nav(here(root_name)) + "\n"},
      {"a.html", root_name + "|#|" + nav(link("index.html", root_name)) + "\n"},
      {"Trip #1?/index.html",
       trip + "|../index.html|" + nav(link("../index.html", root_name) + " / " + here(trip)) + "\n"},
      {"Trip #1?/b&c.html", trip + "|../index.html|" +
                                nav(link("../index.html", root_name) + " / " + link("index.html", trip)) +
                                "\n"},
      {"Trip #1?/Day 'one'/index.html",
       day + "|../index.html|" +
           nav(link("../../index.html", root_name) + " / " + link("../index.html", trip) + " / " +
               here(day)) +
           "\n"},
      {"Trip #1?/Day 'one'/d.html",
       day + "|../index.html|" +
           nav(link("../../index.html", root_name) + " / " + link("../index.html", trip) + " / " +
               link("index.html", day)) +
           "\n"},
  };
  // Trailing delimiters on the root change nothing.
  for (const std::string suffix : {"", "/", "//"}) {
    SCOPED_TRACE("root + \"" + suffix + "\"");
    // Each run rewrites the same pages. The tree is still read through root() without the suffix,
    // so the keys stay the same and any difference shows in the bytes.
    settings_.root_folder = root() + suffix;
    RunAlbum(settings_);
    EXPECT_EQ(HtmlFilesUnder(root()), expected);
  }
}

TEST_F(TagsTest, ThumbsTableParameters) {
  // The odd name's first byte '<' sorts before 'x', so its cell comes first in the single row.
  for (const char* name : {"x.jpg", "<y>&\"z\".bmp"}) test::Touch(In(name));
  settings_.width = "$78";  // 120
  settings_.height = "90";
  // Two columns and two pictures fill one row exactly, so no empty padding cells appear.
  settings_.columns = "2";

  auto table = [](const std::string& first, const std::string& second) {
    return "<table class=\"albumtable\">\r\n<tr><td>" + first + "</td><td>" + second +
           "</td></tr>\r\n</table>\r\n";
  };
  // Link targets and the caption are entity-escaped. None of these characters is percent-encoded.
  const std::string odd_page = "&lt;y&gt;&amp;&quot;z&quot;.html";
  const std::string odd_thumb = "&lt;y&gt;&amp;&quot;z&quot;_thumb.bmp";
  const std::string odd_name = "&lt;y&gt;&amp;&quot;z&quot;";
  struct Case {
    const char* tag;
    std::string table;
  };
  // The expected output shows that blanks after "<#" and before ">" are allowed and that a
  // repeated "lazy" is harmless. It also shows that "width=9" does not override the 120 taken from
  // the settings. Attributes always come out in the order alt, width, height, loading, whatever
  // order the parameters were given in.
  const Case cases[] = {
      {"<#THUMBSTABLE>", table("<a href=\"" + odd_page + "\"><img src=\"" + odd_thumb + "\"></a>",
                               "<a href=\"x.html\"><img src=\"x_thumb.jpg\"></a>")},
      {"<#THUMBSTABLE captions>",
       table("<a href=\"" + odd_page + "\"><img src=\"" + odd_thumb + "\" alt=\"" + odd_name +
                 "\"><span class=\"caption\">" + odd_name + "</span></a>",
             "<a href=\"x.html\"><img src=\"x_thumb.jpg\" alt=\"x\"><span "
             "class=\"caption\">x</span></a>")},
      {"<#THUMBSTABLE lazy>",
       table("<a href=\"" + odd_page + "\"><img src=\"" + odd_thumb +
                 "\" width=\"120\" height=\"90\" loading=\"lazy\"></a>",
             "<a href=\"x.html\"><img src=\"x_thumb.jpg\" width=\"120\" height=\"90\" "
             "loading=\"lazy\"></a>")},
      {"<# THUMBSTABLE lazy width=9 captions lazy >",
       table("<a href=\"" + odd_page + "\"><img src=\"" + odd_thumb + "\" alt=\"" + odd_name +
                 "\" width=\"120\" height=\"90\" loading=\"lazy\"><span class=\"caption\">" +
                 odd_name + "</span></a>",
             "<a href=\"x.html\"><img src=\"x_thumb.jpg\" alt=\"x\" width=\"120\" height=\"90\" "
             "loading=\"lazy\"><span class=\"caption\">x</span></a>")},
      // Parameters are case-sensitive like names; unknown ones are ignored.
      {"<#THUMBSTABLE Captions LAZY=1>",
       table("<a href=\"" + odd_page + "\"><img src=\"" + odd_thumb + "\"></a>",
             "<a href=\"x.html\"><img src=\"x_thumb.jpg\"></a>")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    // The picture template is empty, so only index.html matters. Each pass overwrites it.
    Templates(c.tag, "");
    RunAlbum(settings_);
    EXPECT_EQ(ReadFile(In("index.html")), c.table);
  }
}

TEST_F(TagsTest, PictureInfo) {
  // The 40 by 30 picture serves as the base for every EXIF case, so each page's Size row is the
  // same.
  test::WritePicture(dir_ / "base.jpg", 40, 30, ImageFormat::kRgb24);
  const std::string jpeg = ReadFile(dir_ / "base.jpg");
  ExifBuilder exif(false);
  struct Case {
    const char* picture;
    std::vector<test::ExifField> ifd0, exif_ifd;
    std::string rows;  // after the size
  };
  const std::string size = "<dt>Size</dt><dd>40 &times; 30 pixels</dd>\r\n";
  // In the expected rows, "Taken" turns the date's colons into dashes and comes first whatever
  // order the fields were built in. Rows with no field behind them are left out. Exposure 1/250
  // stays a fraction, 4/10 becomes "1/3 s", 1/2 becomes "0.5 s" and 30/1 becomes "30 s". 4567/100
  // becomes "45.7 mm". Canon and NIKON show only the model, which begins with the make's first
  // word, while Apple and "A&B <Cam>" are joined with a blank.
  const Case cases[] = {
      {"camera.jpg",
       {AsciiField(0x010F, "Canon"), AsciiField(0x0110, "Canon EOS 5D")},
       {RationalField(0x829A, 1, 250), RationalField(0x829D, 56, 10), ShortField(0x8827, 100),
        AsciiField(0x9003, "2024:05:01 14:03:22"), RationalField(0x920A, 50, 1)},
       "<dt>Taken</dt><dd>2024-05-01 14:03:22</dd>\r\n<dt>Camera</dt><dd>Canon EOS 5D</dd>\r\n"
       "<dt>Exposure</dt><dd>1/250 s</dd>\r\n<dt>Aperture</dt><dd>f/5.6</dd>\r\n"
       "<dt>ISO</dt><dd>100</dd>\r\n<dt>Focal length</dt><dd>50 mm</dd>\r\n"},
      {"escaped.jpg",
       {AsciiField(0x010F, "A&B <Cam>"), AsciiField(0x0110, "X\"1'")},
       {AsciiField(0x9003, "<2024>")},
       "<dt>Taken</dt><dd>&lt;2024&gt;</dd>\r\n"
       "<dt>Camera</dt><dd>A&amp;B &lt;Cam&gt; X&quot;1&#39;</dd>\r\n"},
      {"nikon.jpg",
       {AsciiField(0x010F, "NIKON CORPORATION"), AsciiField(0x0110, "NIKON D750")},
       {RationalField(0x829A, 4, 10), RationalField(0x829D, 8, 1), RationalField(0x920A, 4567, 100)},
       "<dt>Camera</dt><dd>NIKON D750</dd>\r\n<dt>Exposure</dt><dd>1/3 s</dd>\r\n"
       "<dt>Aperture</dt><dd>f/8</dd>\r\n<dt>Focal length</dt><dd>45.7 mm</dd>\r\n"},
      {"phone.jpg",
       {AsciiField(0x010F, "Apple"), AsciiField(0x0110, "iPhone 12")},
       {RationalField(0x829A, 1, 2), RationalField(0x829D, 16, 10)},
       "<dt>Camera</dt><dd>Apple iPhone 12</dd>\r\n<dt>Exposure</dt><dd>0.5 s</dd>\r\n"
       "<dt>Aperture</dt><dd>f/1.6</dd>\r\n"},
      {"long.jpg", {AsciiField(0x0110, "Model only")}, {RationalField(0x829A, 13, 10)},
       "<dt>Camera</dt><dd>Model only</dd>\r\n<dt>Exposure</dt><dd>1.3 s</dd>\r\n"},
      {"night.jpg", {AsciiField(0x010F, "Make only")}, {RationalField(0x829A, 30, 1)},
       "<dt>Camera</dt><dd>Make only</dd>\r\n<dt>Exposure</dt><dd>30 s</dd>\r\n"},
  };
  // Each case file is the base JPEG with the built EXIF segment spliced in.
  for (const Case& c : cases)
    WriteFile(In(c.picture), test::WithSegment(jpeg, exif.Segment(c.ifd0, c.exif_ifd)));
  // A copy with no EXIF data gets only the Size row.
  fs::copy_file(dir_ / "base.jpg", In("plain.jpg"));
  // A BMP still gets a Size row: 5 by 3 here.
  test::WritePicture(In("small.bmp"), 5, 3, ImageFormat::kPalette8);
  // A zero-byte picture expands PICINFO to nothing at all, with not even the list's opening and
  // closing tags.
  test::Touch(In("empty.jpg"));
  // The brackets on the index template show that PICINFO expands to nothing on an index page.
  Templates("[<#PICINFO>]", "<#PICINFO>");
  RunAlbum(settings_);

  const std::string head = "<dl class=\"picinfo\">\r\n";
  const std::string tail = "</dl>\r\n";
  std::map<std::string, std::string> expected = {
      {"index.html", "[]"},  // no picture there
      {"plain.html", head + size + tail},
      {"small.html", head + "<dt>Size</dt><dd>5 &times; 3 pixels</dd>\r\n" + tail},
      {"empty.html", ""},
  };
  for (const Case& c : cases)
    expected[fs::path(c.picture).replace_extension(".html").string()] = head + size + c.rows + tail;
  EXPECT_EQ(HtmlFilesUnder(root()), expected);
}

}  // namespace
}  // namespace corvelle
