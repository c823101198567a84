// corvelle-cli album DIR: the root folder as the one argument, the bundled
// templates and 120 x 120 thumbnails in 4 columns unless told otherwise;
// --root DIR keeps wanting every option. Also --version.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "corvelle_version.h"
#include "support/files.h"
#include "support/run_cli.h"
#include "support/temp_dir.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;
using test::CliResult;
using test::ReadFile;
using test::RunCli;
using test::TempDir;
using test::WriteFile;

// The trailing slash lets file names be appended directly, as in kBundled + "index.html".
const std::string kBundled = std::string(CORVELLE_SOURCE_DIR) + "/examples/templates/";
const std::string kSample = std::string(CORVELLE_SOURCE_DIR) + "/examples/photos/Harbour.jpg";

// Counts matches of `part`, overlapping ones included, because each search resumes one character
// past the last match's start. For example, Count("aaa", "aa") is 2.
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class AlbumSimpleForm : public ::testing::Test {
 protected:
  // Five copies of the sample picture sit beside an empty Sub folder, so the index has a folder
  // row and more thumbnails than one row of 4 holds.
  AlbumSimpleForm() {
    fs::create_directories(dir / "root/Sub");
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"})
      fs::copy_file(kSample, dir / ("root/" + std::string(name)));
    WriteFile(dir / "own.tpl", "own <#PICNAME>");
  }

  TempDir dir;
};

TEST_F(AlbumSimpleForm, FolderAloneUsesBundledTemplatesAndDefaultNumbers) {
  // Only the folder is given, so every other value must come from its default.
  CliResult outcome = RunCli({"album", dir / "root"});
  ASSERT_EQ(outcome.exit_code, 0) << outcome.err;
  EXPECT_TRUE(outcome.out.ends_with("Done\n")) << outcome.out;
  EXPECT_EQ(outcome.err, "");

  // Run from the build folder, the program takes the source tree's templates.
  const std::string index = ReadFile(dir / "root/index.html");
  // Only the first 100 characters are compared, because the rest of the template is filled in with
  // the album's tables.
  EXPECT_TRUE(index.starts_with(ReadFile(kBundled + "index.html").substr(0, 100)));
  EXPECT_NE(index.find("<a href=\"Sub/index.html\">Sub</a>"), std::string::npos);
  // Five pictures in 4 columns: two rows, the second with three empty cells.
  EXPECT_EQ(Count(index, "<tr>"), 3u);  // the folder table's row and two of thumbnails
  // e is the fifth picture, so it opens the second row. The empty cell after it is the first of
  // three that pad the row to 4 columns. The width and height of 120 are the defaults.
  EXPECT_NE(index.find("<a href=\"e.html\"><img src=\"e_thumb.jpg\" alt=\"e\" width=\"120\" "
                       "height=\"120\" loading=\"lazy\"><span class=\"caption\">e</span></a></td><td></td>"),
            std::string::npos);
  const std::string page = ReadFile(dir / "root/b.html");
  // The title joins the picture's name with its folder's name.
  EXPECT_NE(page.find("<title>b &middot; root</title>"), std::string::npos);
  // b lies between a and c in name order, so its previous link goes to a and its next link to c.
  EXPECT_NE(page.find("href=\"a.html\" rel=\"prev\""), std::string::npos);
  EXPECT_NE(page.find("href=\"c.html\" rel=\"next\""), std::string::npos);
  // Every template tag has been replaced.
  EXPECT_EQ(page.find("<#"), std::string::npos);
  EXPECT_TRUE(fs::exists(dir / "root/Sub/index.html"));

  // The info command reads the thumbnail itself, showing it was made at the default 120 x 120.
  CliResult info = RunCli({"info", dir / "root/a_thumb.jpg"});
  EXPECT_NE(info.out.find(": 120x120 "), std::string::npos) << info.out;
}

TEST_F(AlbumSimpleForm, GivenOptionsReplaceTheirDefaultsOnly) {
  // "$20" is read as hexadecimal, 32, which the width checks below expect.
  CliResult outcome = RunCli({"album", dir / "root", "--picture-template", dir / "own.tpl",
                              "--columns", "2", "--width", "$20"});
  ASSERT_EQ(outcome.exit_code, 0) << outcome.err;
  EXPECT_EQ(ReadFile(dir / "root/c.html"), "own c");
  const std::string index = ReadFile(dir / "root/index.html");
  // Only the picture template was given, so the index keeps the bundled one.
  EXPECT_NE(index.find("Made with Corvelle"), std::string::npos);  // the bundled index template
  // Two columns for five pictures take three rows, and the folder table adds one more.
  EXPECT_EQ(Count(index, "<tr>"), 1u + 3u);
  // Each of the five thumbnails takes the given width of 32 and the default height of 120.
  EXPECT_EQ(Count(index, "width=\"32\" height=\"120\" loading=\"lazy\""), 5u);
  CliResult info = RunCli({"info", dir / "root/a_thumb.jpg"});
  EXPECT_NE(info.out.find(": 32x120 "), std::string::npos) << info.out;
}

TEST_F(AlbumSimpleForm, EmptyTemplatesStillWriteEmptyPages) {
  // Empty template paths mean empty templates, not a missing file. --skip-thumbs keeps thumbnails
  // from being made.
  CliResult outcome = RunCli({"album", dir / "root", "--index-template", "",
                              "--picture-template", "", "--skip-thumbs"});
  ASSERT_EQ(outcome.exit_code, 0) << outcome.err;
  EXPECT_EQ(ReadFile(dir / "root/index.html"), "");
  EXPECT_EQ(ReadFile(dir / "root/a.html"), "");
  EXPECT_FALSE(fs::exists(dir / "root/a_thumb.jpg"));
}

TEST_F(AlbumSimpleForm, RelativeFolderIsTakenFromTheCurrentDirectory) {
  // The second argument to RunCli is the working folder, so "root" is resolved against the
  // temporary folder.
  CliResult outcome = RunCli({"album", "root", "--skip-thumbs"}, dir.path());
  ASSERT_EQ(outcome.exit_code, 0) << outcome.err;
  EXPECT_TRUE(fs::exists(dir / "root/index.html"));
}

TEST_F(AlbumSimpleForm, RootFolderOnceAndLongFormComplete) {
  const std::string root = dir / "root";
  // The lists cover a missing root, a root given twice, the long form missing options, a width of
  // 0, and --columns with no value.
  const std::vector<std::vector<std::string>> wrong = {
      {"album"},
      {"album", "--skip-thumbs"},
      {"album", root, "--root", root},
      {"album", root, root},
      {"album", "--root", root, "--width", "60"},
      {"album", "--root", root, "--index-template", "", "--picture-template", "", "--width",
       "60", "--height", "60"},
      {"album", root, "--width", "0"},
      {"album", root, "--columns"},
  };
  // Each usage error exits with 2, writes a message to stderr and writes nothing to stdout.
  for (const auto& args : wrong) {
    CliResult outcome = RunCli(args);
    EXPECT_EQ(outcome.exit_code, 2) << testing::PrintToString(args);
    EXPECT_NE(outcome.err, "");
    EXPECT_EQ(outcome.out, "");
  }
  EXPECT_EQ(RunCli({"album"}).err,
            "corvelle-cli: The root folder is missing: give DIR\nRun with --help for more "
            "information.\n");
  EXPECT_EQ(RunCli({"album", root, "--root", root}).err,
            "corvelle-cli: Give the root folder once: as DIR or as --root DIR\n"
            "Run with --help for more information.\n");
  // Every long-form option is given except --columns, so the message names that one.
  EXPECT_EQ(
      RunCli({"album", "--root", root, "--index-template", "x", "--picture-template", "y",
              "--width", "1", "--height", "1"})
          .err,
      "corvelle-cli: --columns is required with --root\nRun with --help for more information.\n");
  // None of the refused runs wrote the index.
  EXPECT_FALSE(fs::exists(dir / "root/index.html"));
}

TEST(AlbumHelp, StatesTheSimpleFormAndTheDefaults) {
  CliResult help = RunCli({"album", "--help"});
  EXPECT_EQ(help.exit_code, 0);
  for (const char* text : {"[DIR]", "--root DIR", "width in pixels; default: 120",
                           "height in pixels; default: 120", "THUMBSTABLE; default: 4",
                           "the bundled index.html in ", "the bundled picture.html in "})
    EXPECT_NE(help.out.find(text), std::string::npos) << text;
  // parent_path of a path ending in a slash is the templates folder itself, so the help must name
  // that folder.
  EXPECT_NE(help.out.find(fs::path(kBundled).parent_path().string()), std::string::npos);
}

TEST(Version, IsTheProjectVersion) {
  CliResult outcome = RunCli({"--version"});
  EXPECT_EQ(outcome.exit_code, 0);
  // The output is the program name followed by the version from corvelle_version.h.
  EXPECT_EQ(outcome.out, std::string("corvelle-cli ") + kCorvelleVersion + "\n");
  // Guards against an empty version, which would let the check above pass on "corvelle-cli \n".
  EXPECT_NE(std::string(kCorvelleVersion), "");
}

}  // namespace
}  // namespace corvelle
