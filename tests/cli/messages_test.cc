// What corvelle-cli tells a person who made a mistake or gave it a damaged
// picture: the exact texts, and that a mistake found before the work leaves
// nothing written.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/input_checks.h"
#include "support/as_nobody.h"
#include "support/error_of.h"
#include "support/files.h"
#include "support/pictures.h"
#include "support/run_cli.h"
#include "support/temp_dir.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;
using test::CliResult;
using test::ReadBytes;
using test::RunCli;
using test::TempDir;
using test::WriteFile;

// Every file and folder below `root`, as paths relative to it.
std::vector<std::string> TreeOf(const fs::path& root) {
  std::vector<std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    tree.push_back(fs::relative(entry.path(), root).string());
  std::sort(tree.begin(), tree.end());
  return tree;
}

// What album can see wrong before it starts is told before anything is
// written: no thumbnail, no page, no record, on any number of threads.
TEST(MistakesBeforeTheWork, AlbumWritesNothing) {
  TempDir dir;
  fs::create_directories(dir / "root/Sub");
  test::WritePicture(dir / "root/a.jpg", 40, 30, ImageFormat::kRgb24, 0x808080);
  test::WritePicture(dir / "root/Sub/b.bmp", 40, 30);
  WriteFile(dir / "index.html", "<#THUMBSTABLE>");
  fs::create_directories(dir / "folder.html");
  const std::vector<std::string> before = TreeOf(dir / "root");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::string root = dir / "root";
  const Case cases[] = {
      {{"album", root, "--picture-template", dir / "nothere.html"},
       "corvelle-cli: --picture-template \"" + (dir / "nothere.html") + "\" does not exist\n"},
      {{"album", root, "--index-template", dir / "folder.html"},
       "corvelle-cli: --index-template \"" + (dir / "folder.html") +
           "\" is a folder, not a file\n"},
      {{"album", "--jobs", "1", "--incremental", root, "--picture-template", dir / "nothere.html"},
       "corvelle-cli: --picture-template \"" + (dir / "nothere.html") + "\" does not exist\n"},
      {{"album", root + "/a.jpg"},
       "corvelle-cli: \"" + root + "/a.jpg\" is a file, not a folder\n"},
      {{"album", root + "/none"}, "corvelle-cli: Directory does not exist, " + root + "/none\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const CliResult run = RunCli(c.args);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(TreeOf(dir / "root"), before);
  }
}

// A template that exists but may not be read is told so, with the system's
// reason.
TEST(MistakesBeforeTheWork, AnUnreadableTemplateIsNamedWithTheReason) {
  TempDir dir;
  const std::string path = dir / "secret.html";
  WriteFile(path, "x");
  fs::permissions(path, fs::perms::owner_write);
  fs::permissions(dir.path(), fs::perms::all);
  const test::ChildResult result =
      test::ErrorAsNobody([&] { CheckTemplateFile("--picture-template", path); });
  EXPECT_EQ(result.output, "--picture-template \"" + path + "\" cannot be read: Permission denied");
}

// thumbs makes its output folder, with its parents, when it is missing.
TEST(MistakesBeforeTheWork, ThumbsMakesItsOutputFolder) {
  TempDir dir;
  test::WritePicture(dir / "a.bmp", 40, 30);
  const CliResult run = RunCli({"thumbs", "--output-folder", dir / "out/deep", dir / "*.bmp"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(fs::is_regular_file(dir / "out/deep/a_thumb.bmp"));
}

// info, convert and resize name a file of no supported format, with the
// formats of the registry.
TEST(UnsupportedFiles, AreNamedWithTheFormatsSupported) {
  TempDir dir;
  fs::create_directories(dir / "photos.jpg");
  test::WritePicture(dir / "a.bmp", 4, 4);
  const std::string formats = "supported formats: Bitmap file (.bmp), JPEG (.jpg, .jpeg)";
  const std::string folder = dir / "photos.jpg";
  const std::string bare = dir / "README";
  const std::string gif = dir / "x.pcx";
  const std::string bmp = dir / "a.bmp";
  struct Case {
    std::vector<std::string> args;
    std::string err_start;
  };
  const Case cases[] = {
      {{"info", folder}, "corvelle-cli: \"" + folder + "\" is a folder, not a picture file\n"},
      {{"info", bare},
       "corvelle-cli: \"" + bare + "\" has no extension to tell its format; " + formats},
      {{"info", gif}, "corvelle-cli: \"" + gif + "\": .pcx files are not supported; " + formats},
      {{"convert", folder, bmp},
       "corvelle-cli: \"" + folder + "\" is a folder, not a picture file\n"},
      {{"convert", bmp, bare},
       "corvelle-cli: \"" + bare + "\" has no extension to tell its format; " + formats},
      {{"resize", "--width", "2", gif, bmp},
       "corvelle-cli: \"" + gif + "\": .pcx files are not supported; " + formats},
      {{"resize", "--width", "2", bmp, folder},
       "corvelle-cli: \"" + folder + "\" is a folder, not a picture file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const CliResult run = RunCli(c.args);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err.rfind(c.err_start, 0), 0u) << run.err;
  }
}

// Every error and warning line starts with the program's name, CLI11's
// refusals included, and a name's control characters are written out.
TEST(ErrorLines, StartAlikeAndCarryNoControlCharacters) {
  TempDir dir;
  fs::create_directories(dir / "root");
  const std::string evil = "a\x1b]0;pwned\x07\x9b.jpg";
  WriteFile(dir / ("root/" + evil), "not a picture");
  const CliResult album = RunCli({"album", dir / "root"});
  EXPECT_EQ(album.exit_code, 0) << album.err;
  EXPECT_EQ(album.err.rfind("corvelle-cli: warning: skipped " + (dir / "root") +
                                "/a\\x1b]0;pwned\\x07\\x9b.jpg: ",
                            0),
            0u)
      << album.err;
  EXPECT_EQ(album.err.find('\x1b'), std::string::npos);

  const CliResult info = RunCli({"info", dir / ("root/" + evil)});
  EXPECT_EQ(info.err.find('\x1b'), std::string::npos);
  EXPECT_TRUE(info.err.starts_with("corvelle-cli: ")) << info.err;

  const CliResult filter =
      RunCli({"resize", "--width", "2", "--filter", "gauss", "a.bmp", "b.bmp"});
  EXPECT_EQ(filter.exit_code, 2);
  EXPECT_EQ(
      filter.err,
      "corvelle-cli: --filter: gauss not in {triangle,hermite,bell,bspline,lanczos3,mitchell}\n"
      "Run with --help for more information.\n");
}

// The JPEG `path` cut short halfway through its scan: libjpeg reads it
// with a warning.
void CutInHalf(const std::string& path) {
  std::vector<std::uint8_t> bytes = ReadBytes(path);
  const std::uint8_t kStartOfScan[] = {0xFF, 0xDA};
  const auto scan = std::search(bytes.begin(), bytes.end(), kStartOfScan, kStartOfScan + 2);
  ASSERT_NE(scan, bytes.end());
  bytes.erase(scan + (bytes.end() - scan) / 2, bytes.end());
  test::WriteBytes(path, bytes);
}

// A picture that libjpeg reads past damage gets its thumbnail as before,
// and the run names it with libjpeg's words; on any number of threads.
TEST(DamagedPictures, AreNamedWithLibjpegsWarning) {
  TempDir dir;
  fs::create_directories(dir / "root");
  test::WritePicture(dir / "root/cut.jpg", 64, 48, ImageFormat::kRgb24,
                     [](int x, int y) { return static_cast<std::uint32_t>(x * 3 + y * 770); });
  test::WritePicture(dir / "root/sound.jpg", 64, 48, ImageFormat::kRgb24, 0x336699);
  CutInHalf(dir / "root/cut.jpg");
  const std::string warning = "corvelle-cli: warning: damaged " + (dir / "root/cut.jpg") +
                              ": Premature end of JPEG file; Corrupt JPEG data: premature end "
                              "of data segment\n";
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    CliResult album = RunCli({"album", "--jobs", jobs, dir / "root"});
    EXPECT_EQ(album.exit_code, 0) << album.err;
    EXPECT_EQ(album.err, warning);
    EXPECT_TRUE(album.out.starts_with("1 folder, 3 pages, 2 thumbnails, 0 skipped in "))
        << album.out;
    EXPECT_TRUE(fs::exists(dir / "root/cut_thumb.jpg"));

    CliResult thumbs = RunCli({"thumbs", "--jobs", jobs, "--width", "120", "--height", "120",
                               "--output-folder", dir / "out", dir / "root/*.jpg"});
    EXPECT_EQ(thumbs.exit_code, 0) << thumbs.err;
    EXPECT_EQ(thumbs.err, warning);
    EXPECT_EQ(ReadBytes(dir / "out/cut_thumb.jpg"), ReadBytes(dir / "root/cut_thumb.jpg"));
  }
}

}  // namespace
}  // namespace corvelle
