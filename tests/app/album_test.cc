/*
 * These tests run the album over small folder trees and compare every page written with strings
 * built by helpers that mirror the two fixed templates. Each Album creates a fresh root in a
 * temporary folder, together with the templates. Tests change that tree or its settings, then call
 * RunAlbum or AlbumGenerator::Run. The cases cover picture selection and order, escaping of names
 * in text and in links, pages written over symbolic links and over earlier pages, loops made by
 * folder links, and validation of settings. Permission and file-size failures run in a child
 * process, and the child's error text is checked.
 */
#include "app/album.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/errors.h"
#include "platform/file.h"
#include "support/as_nobody.h"
#include "support/error_of.h"
#include "support/file_size_limit.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;
using test::ErrorOf;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Every regular file under `root` whose name ends in ".html", by its path
// relative to `root`, with its bytes. Symbolic links are not followed.
std::map<std::string, std::string> HtmlFilesUnder(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // is_regular_file follows links, so the is_symlink check is what leaves out links to files.
    // The iterator does not descend through folder links, so the loop trees below stay finite.
    if (!entry.is_regular_file() || entry.is_symlink()) continue;
    if (entry.path().extension() != ".html") continue;
    files[fs::relative(entry.path(), root).string()] = ReadFile(entry.path());
  }
  return files;
}

// "<#folders>" differs only in case from FOLDERS and expands to nothing. That is why IndexPage
// ends right after the thumbnails.
const std::string kIndexTemplate = "<h1>Index</h1>\r\n<#FOLDERS>--\r\n<#THUMBSTABLE><#folders>";
// The expected pages show that the blanks and the unknown "x=1" in the LINK_NEXT tag are accepted.
// They also show that "<#Unknown>" leaves no text behind.
const std::string kPictureTemplate =
    "<p><#PICNAME></p><#PICTURE>\n<a href=\"<#LINK_PREV>\">prev</a> "
    "<a href=\"<# LINK_NEXT x=1 >\">next</a><#Unknown>\n";

// With no rows, the result is just the opening and closing tags, which is what a folder with no
// subfolders or no pictures is expected to produce.
std::string Table(const std::vector<std::string>& rows) {
  std::string table = "<table class=\"albumtable\">\r\n";
  for (const std::string& row : rows) table += "<tr>" + row + "</tr>\r\n";
  return table + "</table>\r\n";
}

// Each folder takes a whole row of its own. The caller passes `href` and `text` already escaped.
std::string FolderRow(const std::string& href, const std::string& text) {
  return "<td><a href=\"" + href + "/index.html\">" + text + "</a></td>";
}

std::string ThumbCell(const std::string& page, const std::string& thumb) {
  return "<td><a href=\"" + page + "\"><img src=\"" + thumb + "\"></a></td>";
}

std::string IndexPage(const std::string& folders, const std::string& thumbs) {
  return "<h1>Index</h1>\r\n" + folders + "--\r\n" + thumbs;
}

std::string PicturePage(const std::string& name, const std::string& src, const std::string& prev,
                        const std::string& next) {
  return "<p>" + name + "</p><img src=\"" + src + "\">\n<a href=\"" + prev +
         "\">prev</a> <a href=\"" + next + "\">next</a>\n";
}

// An album root inside a temporary folder, with the two templates beside it.
class Album {
 public:
  Album() {
    fs::create_directory(root());
    WriteFile(dir / "index.tpl", kIndexTemplate);
    WriteFile(dir / "picture.tpl", kPictureTemplate);
    settings.root_folder = root();
    settings.index_template = dir / "index.tpl";
    settings.picture_template = dir / "picture.tpl";
    settings.width = "60";
    settings.height = "60";
    // With three columns, one or two pictures produce a row padded with empty cells.
    settings.columns = "3";
  }

  std::string root() const { return dir / "root"; }
  // A plain string join, so `album / "Sub/a.jpg"` is a path string under the root.
  std::string operator/(const std::string& name) const { return root() + "/" + name; }
  void Touch(const std::string& name) const { WriteFile(*this / name, ""); }
  void Folder(const std::string& name) const { fs::create_directories(*this / name); }

  TempDir dir;
  AlbumSettings settings;
};

// The run is expected to throw, and the message is returned as a string.
std::string RunError(const AlbumSettings& settings) {
  return ErrorOf([&] { RunAlbum(settings); });
}

TEST(Album, WritesEveryPageOfTheTree) {
  Album album;
  // The expected pages show several things. Extensions jpg, jpeg and bmp count in any case. A
  // leading dot does not hide a picture. The "_thumb" suffix is skipped only in lower case, so
  // holiday_THUMB.jpg gets a page. gif, png, jpe, tif, heic, txt and a bare "jpg" get none.
  for (const char* name : {"b.jpg", "A.bmp", "_z.jpg", "Zeta.jpeg", ".hidden.jpg", "c.JPG",
                           "holiday_thumb.jpg", "holiday_THUMB.jpg", "old_thumb.bmp", "notes.txt",
                           "x.gif", "y.png", "z.jpe", "w.tif", "v.heic", "jpg"})
    album.Touch(name);
  // "trip.jpg" is a folder, so it is listed and entered, not taken as a picture. Hidden folders
  // are listed as well.
  for (const char* name :
       {"Sub/.secret", "trip.jpg", ".secret", "My Photos", "My Photos/<i>&#x"})
    album.Folder(name);
  // Sub: a.jpg and a.bmp share a.html; index.jpg replaces the index page.
  for (const char* name : {"Sub/index.jpg", "Sub/a.jpg", "Sub/a.bmp", "Sub/.secret/only.Jpeg",
                           "My Photos/50% #1?\\ <b>\"x\"&'y'.jpg", "trip.jpg/x.bmp"})
    album.Touch(name);

  RunAlbum(album.settings);

  std::map<std::string, std::string> expected;
  // Folders and pictures sort with case folded, which puts "_z" after "Zeta". Seven pictures in
  // three columns give rows of 3, 3 and 1, and the last row gets two empty cells.
  expected["index.html"] = IndexPage(
      Table({FolderRow(".secret", ".secret"), FolderRow("My Photos", "My Photos"),
             FolderRow("Sub", "Sub"), FolderRow("trip.jpg", "trip.jpg")}),
      Table({ThumbCell(".hidden.html", ".hidden_thumb.jpg") + ThumbCell("A.html", "A_thumb.bmp") +
                 ThumbCell("b.html", "b_thumb.jpg"),
             ThumbCell("c.html", "c_thumb.JPG") +
                 ThumbCell("holiday_THUMB.html", "holiday_THUMB_thumb.jpg") +
                 ThumbCell("Zeta.html", "Zeta_thumb.jpeg"),
             ThumbCell("_z.html", "_z_thumb.jpg") + "<td></td><td></td>"}));
  // The first picture's previous link and the last one's next link are "#".
  expected[".hidden.html"] = PicturePage(".hidden", ".hidden.jpg", "#", "A.html");
  expected["A.html"] = PicturePage("A", "A.bmp", ".hidden.html", "b.html");
  expected["b.html"] = PicturePage("b", "b.jpg", "A.html", "c.html");
  expected["c.html"] = PicturePage("c", "c.JPG", "b.html", "holiday_THUMB.html");
  expected["holiday_THUMB.html"] =
      PicturePage("holiday_THUMB", "holiday_THUMB.jpg", "c.html", "Zeta.html");
  expected["Zeta.html"] = PicturePage("Zeta", "Zeta.jpeg", "holiday_THUMB.html", "_z.html");
  expected["_z.html"] = PicturePage("_z", "_z.jpg", "Zeta.html", "#");

  expected[".secret/index.html"] = IndexPage(Table({}), Table({}));

  // Names are escaped as text and as link targets; the blank stays.
  const std::string odd_page = "50%25 %231%3F%5C &lt;b&gt;&quot;x&quot;&amp;&#39;y&#39;.html";
  // In links, '%', '#', '?' and '\' are percent-encoded while the blank stays. HTML specials are
  // entity-escaped both in links and in text.
  expected["My Photos/index.html"] =
      IndexPage(Table({FolderRow("&lt;i&gt;&amp;%23x", "&lt;i&gt;&amp;#x")}),
                Table({ThumbCell(odd_page,
                                 "50%25 %231%3F%5C &lt;b&gt;&quot;x&quot;&amp;&#39;y&#39;_thumb.jpg") +
                       "<td></td><td></td>"}));
  // The page file itself keeps the raw name. PICNAME escapes only the HTML specials and adds no
  // percent codes.
  expected["My Photos/50% #1?\\ <b>\"x\"&'y'.html"] =
      PicturePage("50% #1?\\ &lt;b&gt;&quot;x&quot;&amp;&#39;y&#39;",
                  "50%25 %231%3F%5C &lt;b&gt;&quot;x&quot;&amp;&#39;y&#39;.jpg", "#", "#");
  expected["My Photos/<i>&#x/index.html"] = IndexPage(Table({}), Table({}));

  // The later a.jpg page replaces the a.bmp page; index.jpg's page replaces
  // the folder's index page.
  expected["Sub/a.html"] = PicturePage("a", "a.jpg", "a.html", "index.html");
  expected["Sub/index.html"] = PicturePage("index", "index.jpg", "a.html", "#");
  expected["Sub/.secret/index.html"] = IndexPage(
      Table({}), Table({ThumbCell("only.html", "only_thumb.Jpeg") + "<td></td><td></td>"}));
  expected["Sub/.secret/only.html"] = PicturePage("only", "only.Jpeg", "#", "#");

  expected["trip.jpg/index.html"] =
      IndexPage(Table({}), Table({ThumbCell("x.html", "x_thumb.bmp") + "<td></td><td></td>"}));
  expected["trip.jpg/x.html"] = PicturePage("x", "x.bmp", "#", "#");

  EXPECT_EQ(HtmlFilesUnder(album.root()), expected);
}

// A page name taken by a symbolic link: the page replaces the link, and the
// file it pointed to (any file the user may write) stays as it was.
TEST(Album, PagesReplaceLinksAtTheirNames) {
  Album album;
  album.Touch("a.jpg");
  album.Folder("Sub");
  // The link targets lie outside the root, so a write that followed a link would change a file the
  // album does not own.
  WriteFile(album.dir / "precious", "precious");
  for (const char* name : {"index.html", "a.html", "Sub/index.html"})
    fs::create_symlink(album.dir / "precious", album / name);
  // A dangling link named like a picture still gets a thumbnail cell and a page.
  fs::create_symlink(album.dir / "missing", album / "Sub/dangling.jpg");
  // A relative dangling link at a page name: writing the page must not create "missing" through
  // it.
  fs::create_symlink("missing", album / "Sub/dangling.html");
  WriteFile(album.dir / "index.tpl", "<#THUMBSTABLE>");
  WriteFile(album.dir / "picture.tpl", "<#PICNAME>");

  RunAlbum(album.settings);

  EXPECT_EQ(ReadFile(album.dir / "precious"), "precious");
  EXPECT_FALSE(fs::exists(album.dir / "missing"));
  // symlink_status looks at the name itself, so a link still standing there would fail this check.
  for (const char* name : {"index.html", "a.html", "Sub/index.html", "Sub/dangling.html"})
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(album / name))) << name;
  std::map<std::string, std::string> expected = {
      {"index.html", Table({ThumbCell("a.html", "a_thumb.jpg") + "<td></td><td></td>"})},
      {"a.html", "a"},
      {"Sub/index.html",
       Table({ThumbCell("dangling.html", "dangling_thumb.jpg") + "<td></td><td></td>"})},
      {"Sub/dangling.html", "dangling"}};
  EXPECT_EQ(HtmlFilesUnder(album.root()), expected);
  // Nothing else was left beside the pages.
  std::vector<std::string> names;
  // Listing the root also catches temporary files left by replacing the pages.
  for (const auto& entry : fs::directory_iterator(album.root()))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Sub", "a.html", "a.jpg", "index.html"}));
}

// A page that cannot be written whole (here past a file-size limit, as on a
// full disk) leaves the old page as it was and no temporary file.
TEST(Album, APageThatFailsPartWayLeavesTheOldOne) {
  Album album;
  album.Touch("a.jpg");
  WriteFile(album / "index.html", "old index");
  WriteFile(album / "a.html", "old page");
  std::string long_template;
  while (long_template.size() < 64 * 1024) long_template += std::string(99, 'p') + "\n";
  WriteFile(album.dir / "picture.tpl", long_template);
  const test::LimitedChildResult child =
      test::OutputWithFileSizeLimit(16 * 1024, [&] { return RunError(album.settings); });
  EXPECT_TRUE(child.exited);
  EXPECT_EQ(child.output, FileErrorText(EFBIG));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(album.root()))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  // Only the original names remain, so the temporary file of the failed page was removed.
  EXPECT_EQ(names, (std::vector<std::string>{"a.html", "a.jpg", "index.html"}));
  EXPECT_EQ(ReadFile(album / "a.html"), "old page");
  // The index page was rewritten before the failing picture page, so it changed.
  EXPECT_NE(ReadFile(album / "index.html"), "old index");
}

// Control bytes in names would break a link (a browser drops a line feed in
// an href, or ends the value there): in links they are percent-encoded; as
// text they stay as they are.
TEST(Album, ControlBytesInNamesArePercentEncodedInLinks) {
  Album album;
  album.Touch("a\n\tb\x7f.jpg");
  album.Touch("c\x01.bmp");
  album.Folder("new\rfolder");
  WriteFile(album.dir / "index.tpl", "<#FOLDERS><#THUMBSTABLE>");
  WriteFile(album.dir / "picture.tpl", "<#PICNAME>|<#PICTURE>|<#LINK_PREV>|<#LINK_NEXT>");
  RunAlbum(album.settings);
  // The carriage return becomes %0D only in the href. Two pictures in three columns leave one
  // empty cell.
  EXPECT_EQ(ReadFile(album / "index.html"),
            Table({FolderRow("new%0Dfolder", "new\rfolder")}) +
                Table({ThumbCell("a%0A%09b%7F.html", "a%0A%09b%7F_thumb.jpg") +
                       ThumbCell("c%01.html", "c%01_thumb.bmp") + "<td></td>"}));
  // The picture page's own name and its PICNAME keep the raw control bytes.
  EXPECT_EQ(ReadFile(album / "a\n\tb\x7f.html"),
            "a\n\tb\x7f|<img src=\"a%0A%09b%7F.jpg\">|#|c%01.html");
  EXPECT_EQ(ReadFile(album / "c\x01.html"), "c\x01|<img src=\"c%01.bmp\">|a%0A%09b%7F.html|#");
}

// Pages written twice in one folder are told; the page written last stays.
TEST(Album, PagesWrittenTwiceAreTold) {
  Album album;
  album.Folder("Sub");
  // The order comes out as x.bmp, x.jpeg, X.jpg, x.jpg, as x.jpg's previous link "X.html" shows.
  // On a case-sensitive file system X.jpg writes its own X.html, so it is not reported. index.txt
  // is not a picture, so it does not clash with the root's index.
  for (const char* name : {"Sub/a.bmp", "Sub/a.jpg", "Sub/index.jpg", "x.bmp", "X.jpg", "x.jpeg",
                           "x.jpg", "index.txt"})
    album.Touch(name);
  std::vector<std::string> told;
  AlbumRunOptions options;
  options.on_page_written_twice = [&](const std::string& page, const std::string& picture,
                                      const std::string& replaced) {
    // An empty `replaced` means the overwritten page was the folder's own index page.
    told.push_back(page + ": " + picture + " after " + (replaced.empty() ? "the index" : replaced));
  };
  RunAlbum(album.settings, options);
  // Reports come in the order pages are written: the root before Sub.
  EXPECT_EQ(told, (std::vector<std::string>{
                      album / "x.html: x.jpeg after x.bmp", album / "x.html: x.jpg after x.jpeg",
                      album / "Sub/a.html: a.jpg after a.bmp",
                      album / "Sub/index.html: index.jpg after the index"}));
  EXPECT_EQ(ReadFile(album / "x.html"), PicturePage("x", "x.jpg", "X.html", "#"));
  EXPECT_EQ(ReadFile(album / "Sub/index.html"), PicturePage("index", "index.jpg", "a.html", "#"));
}

TEST(Album, ColumnsShapeTheThumbnailTable) {
  Album album;
  for (const char* name : {"1.jpg", "2.jpg", "3.jpg", "4.jpg"}) album.Touch(name);
  WriteFile(album.dir / "index.tpl", "<#THUMBSTABLE>");
  const std::string cells =
      ThumbCell("1.html", "1_thumb.jpg") + ThumbCell("2.html", "2_thumb.jpg") +
      ThumbCell("3.html", "3_thumb.jpg") + ThumbCell("4.html", "4_thumb.jpg");
  struct Case {
    const char* columns;
    std::string table;
  };
  // "$2" is read as hexadecimal and " 4" with its leading blank is accepted. Six columns for four
  // pictures leave two empty cells. One column puts each picture on a row of its own.
  const Case cases[] = {
      {"1", Table({ThumbCell("1.html", "1_thumb.jpg"), ThumbCell("2.html", "2_thumb.jpg"),
                   ThumbCell("3.html", "3_thumb.jpg"), ThumbCell("4.html", "4_thumb.jpg")})},
      {"$2", Table({ThumbCell("1.html", "1_thumb.jpg") + ThumbCell("2.html", "2_thumb.jpg"),
                    ThumbCell("3.html", "3_thumb.jpg") + ThumbCell("4.html", "4_thumb.jpg")})},
      {" 4", Table({cells})},
      {"6", Table({cells + "<td></td><td></td>"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.columns);
    album.settings.columns = c.columns;
    RunAlbum(album.settings);
    EXPECT_EQ(ReadFile(album / "index.html"), c.table);
  }
}

TEST(Album, EmptyTemplateFieldsWriteEmptyPages) {
  Album album;
  album.Touch("a.jpg");
  // An empty template path yields empty pages, not an error.
  album.settings.index_template = "";
  album.settings.picture_template = "";
  RunAlbum(album.settings);
  std::map<std::string, std::string> expected = {{"index.html", ""}, {"a.html", ""}};
  EXPECT_EQ(HtmlFilesUnder(album.root()), expected);
}

TEST(Album, LinksBackToTheCurrentPathAreListedNotEntered) {
  // One loop per tree, so that a run that follows it fails fast.
  struct Case {
    const char* link;
    const char* target;
    std::map<std::string, std::string> pages;
  };
  // A folder link pointing at the folder itself, at its parent or at the root is listed as a row,
  // and no page is written beneath it.
  const Case cases[] = {
      {"self", ".",
       {{"index.html", Table({FolderRow("A", "A"), FolderRow("self", "self")})},
        {"A/index.html", Table({FolderRow("B", "B")})},
        {"A/B/index.html", Table({})}}},
      {"A/up", "..",
       {{"index.html", Table({FolderRow("A", "A")})},
        {"A/index.html", Table({FolderRow("B", "B"), FolderRow("up", "up")})},
        {"A/B/index.html", Table({})}}},
      {"A/B/top", "../..",
       {{"index.html", Table({FolderRow("A", "A")})},
        {"A/index.html", Table({FolderRow("B", "B")})},
        {"A/B/index.html", Table({FolderRow("top", "top")})}}},
      // A link to a folder off the current path is a folder like any other.
      {"side", "A/B",
       {{"index.html", Table({FolderRow("A", "A"), FolderRow("side", "side")})},
        {"A/index.html", Table({FolderRow("B", "B")})},
        {"A/B/index.html", Table({})}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    Album album;
    album.Folder("A/B");
    fs::create_directory_symlink(c.target, album / c.link);
    WriteFile(album.dir / "index.tpl", "<#FOLDERS>");
    RunAlbum(album.settings);
    EXPECT_EQ(HtmlFilesUnder(album.root()), c.pages);
  }
}

// Eight folders, each linking every other: every real folder is entered
// once, by whichever path reaches it first, and every link is listed. (Taken
// path by path, the tree would be visited in every order of the folders.)
TEST(Album, EachFolderIsEnteredOncePerRun) {
  constexpr int kFolders = 8;
  Album album;
  auto folder = [](int i) { return "F" + std::to_string(i); };
  for (int i = 0; i < kFolders; ++i) {
    album.Folder(folder(i));
    album.Touch(folder(i) + "/p.jpg");  // no picture: told to the skip handler
  }
  for (int i = 0; i < kFolders; ++i)
    for (int j = 0; j < kFolders; ++j)
      if (i != j)
        fs::create_directory_symlink("../" + folder(j), album / (folder(i) + "/L" + folder(j)));
  WriteFile(album.dir / "index.tpl", "<#FOLDERS>");

  // Each folder's picture is told once; the first repeat ends the run.
  std::map<std::string, int> entered;
  // canonical resolves every link in the reported path, so a folder reached through any link is
  // counted under its real name. Throwing on the second visit ends the run at once instead of
  // letting it run on.
  RunAlbum(album.settings, [&](const std::string& picture, const std::string&) {
    const std::string real = fs::canonical(picture).parent_path().filename();
    if (++entered[real] > 1) throw Error("entered again: " + picture);
  });

  std::map<std::string, int> once;
  for (int i = 0; i < kFolders; ++i) once[folder(i)] = 1;
  EXPECT_EQ(entered, once);
  for (int i = 0; i < kFolders; ++i) {
    std::vector<std::string> rows;
    for (int j = 0; j < kFolders; ++j)
      if (i != j) rows.push_back(FolderRow("L" + folder(j), "L" + folder(j)));
    // Each index lists its seven links, ordered by j, and has no row for itself.
    EXPECT_EQ(ReadFile(album / (folder(i) + "/index.html")), Table(rows)) << folder(i);
  }
}

TEST(Album, RefusesAMissingRootAndBadNumbersBeforeWriting) {
  Album album;
  album.settings.root_folder = album.dir / "missing";
  // A path to a regular file and an empty path both give the same message, ending in the path as
  // it was given.
  EXPECT_EQ(RunError(album.settings), "Directory does not exist, " + (album.dir / "missing"));
  album.settings.root_folder = album.dir / "index.tpl";  // a file, not a folder
  EXPECT_EQ(RunError(album.settings), "Directory does not exist, " + (album.dir / "index.tpl"));
  album.settings.root_folder = "";
  EXPECT_EQ(RunError(album.settings), "Directory does not exist, ");

  album.settings.root_folder = album.root();
  album.settings.columns = "0";
  EXPECT_EQ(RunError(album.settings),
            "Width, height and columns values must be positive integer numbers.");
  // The bad column count is refused before anything is written, so the root stays empty.
  EXPECT_TRUE(fs::is_empty(album.root()));
}

TEST(Album, TemplateErrorsEndTheRun) {
  Album album;
  album.Touch("a.jpg");
  album.Folder("Sub");
  album.settings.picture_template = album.dir / "missing.tpl";
  // The index page is written before the picture pages: it is complete, while a.html and
  // everything in Sub are missing.
  EXPECT_EQ(RunError(album.settings), "Cannot open file " + (album.dir / "missing.tpl"));
  // The index page was written; nothing after the failing page was.
  std::map<std::string, std::string> expected = {
      {"index.html", IndexPage(Table({FolderRow("Sub", "Sub")}),
                               Table({ThumbCell("a.html", "a_thumb.jpg") + "<td></td><td></td>"}))}};
  EXPECT_EQ(HtmlFilesUnder(album.root()), expected);
}

TEST(Album, GenerationStateOutlivesTheRun) {
  Album album;
  for (const char* name : {"a.jpg", "b.jpg"}) album.Touch(name);
  AlbumGenerator generator;
  generator.Run(album.settings);
  // After the run, the generator still holds the last picture's state: b.jpg, with a.html before
  // it and "#" after it. The current folder is null.
  EXPECT_EQ(generator.current_picture(), "b.jpg");
  EXPECT_EQ(generator.previous_page(), "a.html");
  EXPECT_EQ(generator.next_page(), "#");
  EXPECT_EQ(generator.current_folder(), nullptr);
}

// Gives the fixture to nobody (when running as root) and runs the album in a
// child process as nobody, so that file permissions bind. Returns the
// child's error message.
std::string ErrorAsNobody(const std::string& fixture, const AlbumSettings& settings) {
  // Only root can hand the tree to nobody. lchown changes the links themselves rather than their
  // targets. Run as any other user, the permissions already bind that user.
  if (geteuid() == 0) {
    for (const auto& entry : fs::recursive_directory_iterator(fixture))
      EXPECT_EQ(lchown(entry.path().c_str(), test::kNobody, test::kNobody), 0);
    EXPECT_EQ(chown(fixture.c_str(), test::kNobody, test::kNobody), 0);
    chmod(fixture.c_str(), 0755);
  }
  test::ChildResult child = test::ErrorAsNobody([&] { RunAlbum(settings); });
  // The failing run still ends with exit code 0. Its message comes back as output.
  EXPECT_EQ(child.exit_code, 0);
  return child.output;
}

TEST(Album, AReadOnlyIndexPageStopsTheFolder) {
  Album album;
  album.Touch("a.jpg");
  album.Touch("b.jpg");
  album.Folder("Sub");
  WriteFile(album / "index.html", "old");
  // The folder stays writable, yet the read-only index page ends the folder's work.
  chmod((album / "index.html").c_str(), 0444);

  EXPECT_EQ(ErrorAsNobody(album.dir.path(), album.settings), "File access denied");

  // Neither picture pages nor the subfolder were written.
  std::map<std::string, std::string> expected = {{"index.html", "old"}};
  EXPECT_EQ(HtmlFilesUnder(album.root()), expected);
}

TEST(Album, AFolderThatCannotBeListedEndsTheRun) {
  Album album;
  album.Folder("A");
  album.Folder("Locked");
  album.Folder("Z");
  // Mode 0 makes the folder unlistable. A sorts before Locked and Z after it, so the checks show
  // how far the run got.
  chmod((album / "Locked").c_str(), 0);

  std::string message = ErrorAsNobody(album.dir.path(), album.settings);
  EXPECT_NE(message.find(album / "Locked"), std::string::npos) << message;

  EXPECT_TRUE(fs::exists(album / "index.html"));
  EXPECT_TRUE(fs::exists(album / "A/index.html"));
  EXPECT_FALSE(fs::exists(album / "Z/index.html"));
  // Restoring the mode lets TempDir remove the tree.
  chmod((album / "Locked").c_str(), 0755);
}

}  // namespace
}  // namespace corvelle
