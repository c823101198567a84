// The thumbs command and the album's warnings, run as the real program.
#include <fcntl.h>
#include <sys/stat.h>

#include <csignal>
#include <map>
#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codecs/bmp_builder.h"
#include "support/file_size_limit.h"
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
using testing_bmp::BmpSpec;
using testing_bmp::BuildBmp;
using testing_bmp::Bytes;
using test::CliResult;
using test::RunCli;

// Runs the thumbs and album commands of corvelle-cli as separate programs on pictures made in a
// temporary folder. It checks their summaries, warnings, exit codes and written files. WriteBmp
// and WriteText make the inputs. SizeAndFormat reads a result back through the info command and
// returns info's error text when that fails, so a mismatch shows why. The tests cover masks and
// skipped files, every readable format, every thumbs option, refused arguments, a write stopped by
// a file-size limit, two pictures with one thumbnail name on several threads, --incremental runs,
// and album's warnings.
class ThumbsCommandTest : public ::testing::Test {
 protected:
  std::string PathOf(const std::string& name) const { return dir_ / name; }

  void WriteText(const std::string& name, const std::string& text) const {
    test::WriteFile(PathOf(name), text);
  }

  // A black 24-bit BMP, or a 256-colour one with a gray palette.
  void WriteBmp(const std::string& name, int width, int height, int bits = 24) const {
    BmpSpec spec;
    spec.width = width;
    spec.height = height;
    spec.bits = static_cast<std::uint16_t>(bits);
    // Multiplying 0x010101 by i sets blue, green and red each to i, so palette entry i is gray
    // level i.
    if (bits == 8)
      for (std::uint32_t i = 0; i < 256; ++i) spec.palette.push_back(i * 0x010101);
    // The bits of each row are rounded up to whole 32-bit words: 200 pixels at 24 bits take 600
    // bytes, and 20 pixels at 8 bits take 20.
    const int row_bytes = (width * bits + 31) / 32 * 4;
    // All-zero pixels are black in both kinds: directly in 24-bit, and as palette entry 0 in
    // 8-bit.
    spec.pixels.assign(std::size_t(row_bytes) * std::size_t(height), 0);
    test::WriteBytes(PathOf(name), BuildBmp(spec));
  }

  // "WxH FORMAT" of a picture file, as the info command reads it.
  std::string SizeAndFormat(const std::string& name) const {
    const CliResult run = RunCli({"info", PathOf(name)});
    const std::string prefix = PathOf(name) + ": ";
    if (run.exit_code != 0 || run.out.rfind(prefix, 0) != 0) return run.err;
    const std::string rest = run.out.substr(prefix.size());
    // The inner find locates the first blank and the outer one the second, so "60x60 Rgb24 ..."
    // gives "60x60 Rgb24"; with no second blank, npos keeps the whole rest.
    return rest.substr(0, rest.find(' ', rest.find(' ') + 1));
  }

  test::TempDir dir_;
};

TEST_F(ThumbsCommandTest, MakesThumbnailsOverEveryMaskAndWarnsOfSkippedPictures) {
  WriteBmp("photo.bmp", 200, 150);
  // The upper-case .JPG must keep its case in the thumbnail's name.
  ASSERT_EQ(RunCli({"convert", PathOf("photo.bmp"), PathOf("photo.JPG")}).exit_code, 0);
  WriteText("broken.jpg", "no picture");
  // The hidden picture is neither thumbnailed nor counted, since only broken.jpg is reported as
  // skipped.
  WriteBmp(".hidden.bmp", 200, 150);

  // *.jpg must also match photo.JPG, which gives 2 thumbnails, while *.gif matches nothing and
  // only earns a warning.
  const CliResult run = RunCli({"thumbs", PathOf("*.jpg"), PathOf("*.bmp"), PathOf("*.gif")});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(test::WithoutSeconds(run.out), "2 thumbnails, 1 skipped in T s\nDone\n");
  // A 200 x 150 picture gives a thumbnail that fills the whole default 60 x 60 box.
  EXPECT_EQ(SizeAndFormat("photo_thumb.JPG"), "60x60 Rgb24");
  EXPECT_EQ(SizeAndFormat("photo_thumb.bmp"), "60x60 Rgb24");
  EXPECT_FALSE(fs::exists(PathOf("broken_thumb.jpg")));
  EXPECT_FALSE(fs::exists(PathOf(".hidden_thumb.bmp")));
  const std::string no_match = "corvelle-cli: warning: no pictures match " + PathOf("*.gif") + "\n";
  const std::string skipped = "corvelle-cli: warning: skipped " + PathOf("broken.jpg") + ": ";
  // The no-match warning must come before the skip warning, and the reason after the skip warning
  // is not compared.
  EXPECT_EQ(run.err.rfind(no_match + skipped, 0), 0u) << run.err;

  // A second run does not take the thumbnails for pictures.
  EXPECT_EQ(RunCli({"thumbs", PathOf("*.*")}).exit_code, 0);
  EXPECT_FALSE(fs::exists(PathOf("photo_thumb_thumb.bmp")));
  EXPECT_FALSE(fs::exists(PathOf("photo_thumb_thumb.JPG")));
}

// Every format that is read, named in any letter case: a thumbnail in the
// picture's own format where that is written, else as JPEG (a palette GIF
// made true colour for it), or as PNG for a picture that declares
// transparency, which is still composed onto the background.
TEST_F(ThumbsCommandTest, TakesEveryFormatInAnyLetterCase) {
  WriteBmp("photo.bmp", 200, 150);
  ASSERT_EQ(RunCli({"convert", PathOf("photo.bmp"), PathOf("photo.PNG")}).exit_code, 0);
  ASSERT_EQ(RunCli({"convert", PathOf("photo.bmp"), PathOf("photo.Webp")}).exit_code, 0);
  // Removing the BMP leaves exactly the nine pictures that the summary counts.
  fs::remove(PathOf("photo.bmp"));
  // logo.GIF's thumbnail comes out as PNG and plain.gif's as JPEG, so only the first declares
  // transparency.
  test::WriteBytes(PathOf("logo.GIF"), test::LogoGif(40, 40, true));
  test::WriteBytes(PathOf("plain.gif"), test::LogoGif(90, 60, false));
  test::TiffSpec scan{.width = 80, .height = 60};
  scan.samples.assign(80 * 60 * 3, 0x80);
  test::WriteBytes(PathOf("scan.Tif"), test::WriteTiff(scan));
  // Four samples per pixel with unassociated alpha, all of them zero, make a wholly transparent
  // picture.
  test::TiffSpec clear{.width = 80, .height = 60, .samples_per_pixel = 4,
                       .extra = EXTRASAMPLE_UNASSALPHA};
  clear.samples.assign(80 * 60 * 4, 0);  // clear everywhere
  test::WriteBytes(PathOf("clear.TIFF"), test::WriteTiff(clear));
  test::HeifPicture heif;
  heif.width = 64;
  heif.height = 48;
  heif.colour = [](int x, int y) { return test::Quadrants(x, y, 64, 48); };
  test::WriteBytes(PathOf("phone.heic"), test::EncodeHeif(heif));
  test::WriteBytes(PathOf("camera.HEIF"), test::EncodeHeif(heif));
  heif.compression = heif_compression_AV1;
  test::WriteBytes(PathOf("web.avif"), test::EncodeHeif(heif));

  // Pure green is the colour that transparent pixels must take in the thumbnails.
  const CliResult run = RunCli({"thumbs", "--background", "00FF00", PathOf("*.*")});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(test::WithoutSeconds(run.out), "9 thumbnails, 0 skipped in T s\nDone\n");
  // Where the format changes, the new extension is written in lower case, while photo_thumb.PNG
  // and photo_thumb.Webp keep the case of their pictures. The logo keeps its palette, and the
  // composed clear picture is stored as Rgb24.
  const std::map<std::string, std::string> made = {
      {"photo_thumb.PNG", "60x60 Rgb24"},   {"photo_thumb.Webp", "60x60 Rgb24"},
      {"logo_thumb.png", "60x60 Palette8"}, {"plain_thumb.jpg", "60x60 Rgb24"},
      {"scan_thumb.jpg", "60x60 Rgb24"},    {"clear_thumb.png", "60x60 Rgb24"},
      {"phone_thumb.jpg", "60x60 Rgb24"},   {"camera_thumb.jpg", "60x60 Rgb24"},
      {"web_thumb.jpg", "60x60 Rgb24"},
  };
  for (const auto& [name, shape] : made) EXPECT_EQ(SizeAndFormat(name), shape) << name;
  // Transparent pixels show the background: the logo's clear middle, the
  // clear picture whole. Its black and white halves stay exact in PNG.
  const auto logo = test::ReadPicture(PathOf("logo_thumb.png"));
  EXPECT_EQ(logo->GetPixelColour(30, 30), 0x00FF00u);
  EXPECT_EQ(logo->GetPixelColour(12, 12), 0x000000u);
  EXPECT_EQ(logo->GetPixelColour(47, 47), 0xFFFFFFu);
  EXPECT_EQ(test::ReadPicture(PathOf("clear_thumb.png"))->GetPixelColour(30, 30), 0x00FF00u);

  // Thumbnails of every format are no pictures on a second run, and are
  // kept as current with --incremental.
  const CliResult again =
      RunCli({"thumbs", "--incremental", "--background", "00FF00", PathOf("*.*")});
  EXPECT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(test::WithoutSeconds(again.out), "0 thumbnails, 0 skipped in T s\nDone\n");
  EXPECT_FALSE(fs::exists(PathOf("logo_thumb_thumb.png")));
}

TEST_F(ThumbsCommandTest, TakesEveryOption) {
  // A 20 x 20 picture with an 8-bit palette must come out as a 100 x 50 Rgb24 BMP.
  WriteBmp("small.bmp", 20, 20, 8);
  fs::create_directory(PathOf("out"));
  // --suffix -s takes the place of _thumb in the name, --output-folder moves the result into out,
  // and --enlarge lets the small picture grow.
  const CliResult run = RunCli({"thumbs", "--width", "100", "--height", "50", "--enlarge",
                                "--suffix", "-s", "--output-folder", PathOf("out"), "--background",
                                "#00ff80", "--force-format", PathOf("small.bmp")});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(SizeAndFormat("out/small-s.bmp"), "100x50 Rgb24");
  // The bottom-left pixel lies left of the picture: blue, green, red.
  const Bytes thumb = test::ReadBytes(PathOf("out/small-s.bmp"));
  // The pixels start at byte 54 because the output has no palette, and the first row stored is the
  // bottom one; the size check keeps the three-byte slice inside the file.
  ASSERT_GT(thumb.size(), 57u);
  EXPECT_EQ(Bytes(thumb.begin() + 54, thumb.begin() + 57), (Bytes{0x80, 0xFF, 0x00}));
}

TEST_F(ThumbsCommandTest, ReportsErrors) {
  // thin.bmp serves as a file given where a folder is expected, and also as a 1000 x 5 picture
  // that the command fails on.
  WriteBmp("thin.bmp", 1000, 5);
  WriteBmp("ok.bmp", 10, 10);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // expected start of stderr
  };
  // Run-time failures end with 1 and usage errors with 2, whose messages are not compared.
  const Case cases[] = {
      {{"thumbs", "--output-folder", PathOf("thin.bmp"), PathOf("ok.bmp")},
       1,
       "corvelle-cli: --output-folder \"" + PathOf("thin.bmp") + "\" is a file, not a folder\n"},
      {{"thumbs", "--output-folder", "", PathOf("ok.bmp")},
       1,
       "corvelle-cli: Directory does not exist, \n"},
      {{"thumbs", "--suffix", "", PathOf("ok.bmp")},
       1,
       "corvelle-cli: The thumbnail would replace its picture, " + PathOf("ok.bmp") + "\n"},
      {{"thumbs", PathOf("thin.bmp")}, 1, "corvelle-cli: "},
      {{"thumbs", "--width", "0", PathOf("ok.bmp")}, 2, ""},
      {{"thumbs", "--background", "fff", PathOf("ok.bmp")}, 2, ""},
      {{"thumbs"}, 2, ""},
  };
  for (const Case& c : cases) {
    const CliResult run = RunCli(c.args);
    EXPECT_EQ(run.exit_code, c.status) << c.args[1];
    // An empty expected prefix always matches, so the next check requires every case to print
    // something.
    EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
    EXPECT_FALSE(run.err.empty());
  }
  // No case may make a thumbnail of ok.bmp.
  EXPECT_FALSE(fs::exists(PathOf("ok_thumb.bmp")));
}

// Past a file-size limit the program is not ended by the system: the error
// names the thumbnail, and the old thumbnail stays with nothing beside it.
TEST_F(ThumbsCommandTest, AThumbnailThatFailsPartWayIsNamedAndLeavesTheOldOne) {
  WriteBmp("photo.bmp", 300, 300);
  WriteText("photo_thumb.bmp", "old");
  // The lambda runs under a 16 KiB file-size limit, far below the 120,000 pixel bytes of a 200 x
  // 200 24-bit BMP, and its string comes back as the child's output.
  const test::LimitedChildResult child = test::OutputWithFileSizeLimit(16 * 1024, [&] {
    // The program is to deal with the signal itself.
    signal(SIGXFSZ, SIG_DFL);
    const CliResult run = RunCli(
        {"thumbs", "--width", "200", "--height", "200", PathOf("photo.bmp")});
    return std::to_string(run.exit_code) + " " + run.out + run.err;
  });
  // The child must end by exiting, not by a signal.
  EXPECT_TRUE(child.exited);
  EXPECT_EQ(child.output, "1 corvelle-cli: Cannot create file \"" + PathOf("photo_thumb.bmp") +
                              "\". File too large\n");
  // The old thumbnail keeps its content, and only photo.bmp and photo_thumb.bmp remain in the
  // folder.
  EXPECT_EQ(test::ReadFile(PathOf("photo_thumb.bmp")), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), {}), 2);
}

// Two pictures whose thumbnails share one name in the output folder: the
// later one's thumbnail stays, on any number of threads, though the earlier
// picture is far larger and takes far longer.
TEST_F(ThumbsCommandTest, ThumbnailsOfOneNameAreMadeInTurn) {
  for (const char* folder : {"a", "b", "out1", "out4", "only_b"})
    fs::create_directory(PathOf(folder));
  // Both pictures are named x.bmp, so both thumbnails are x_thumb.bmp in the same output folder.
  WriteBmp("a/x.bmp", 1600, 1200);
  WriteBmp("b/x.bmp", 60, 80);
  // The broken file checks that skip warnings come out the same on one thread and on four.
  WriteText("b/broken.bmp", "no picture");
  // The reference thumbnail is made from b/x.bmp alone.
  const CliResult only_b =
      RunCli({"thumbs", "--output-folder", PathOf("only_b"), PathOf("b/x.bmp")});
  ASSERT_EQ(only_b.exit_code, 0) << only_b.err;
  std::string errors[2];
  int run = 0;
  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(jobs);
    const std::string out = PathOf(std::string("out") + jobs);
    // a's mask comes before b's, so b/x.bmp is the later picture whose thumbnail must remain.
    const CliResult thumbs = RunCli({"thumbs", "-j", jobs, "--output-folder", out,
                                     PathOf("a/*.bmp"), PathOf("b/*.bmp")});
    EXPECT_EQ(thumbs.exit_code, 0) << thumbs.err;
    errors[run++] = thumbs.err;
    // Comparing with == inside EXPECT_TRUE keeps the file bytes out of the failure message.
    EXPECT_TRUE(test::ReadFile(out + "/x_thumb.bmp") ==
                test::ReadFile(PathOf("only_b/x_thumb.bmp")))
        << "the thumbnail is not the later picture's";
  }
  EXPECT_EQ(errors[1], errors[0]);
  EXPECT_NE(errors[0].find("skipped " + PathOf("b/broken.bmp")), std::string::npos) << errors[0];
}

// --incremental on both commands keeps what is current: a second run keeps
// every file it would write as it stands; without the option everything is
// made anew. A picture set back to an older time (touch -r) counts as
// changed.
TEST_F(ThumbsCommandTest, IncrementalRunsKeepWhatIsCurrent) {
  fs::create_directory(PathOf("root"));
  fs::create_directory(PathOf("out"));
  WriteBmp("root/a.bmp", 100, 80);
  // Each template holds only its placeholder, so the pages stay small.
  WriteText("index.tpl", "<#THUMBSTABLE>");
  WriteText("picture.tpl", "<#PICTURE>");
  const std::vector<std::string> album = {"album", PathOf("root"), "--index-template",
                                          PathOf("index.tpl"), "--picture-template",
                                          PathOf("picture.tpl")};
  const std::vector<std::string> thumbs = {"thumbs", "--suffix", "-small",
                                           "--output-folder", PathOf("out"), PathOf("root/a.bmp")};
  // These are the four files whose modification times are compared between runs.
  const std::vector<std::string> made = {"root/a_thumb.bmp", "root/index.html", "root/a.html",
                                         "out/a-small.bmp"};
  // Returns each existing file's modification time in nanoseconds, so even a quick rewrite shows
  // as a change; missing files are left out.
  auto times = [&] {
    std::map<std::string, std::int64_t> written;
    for (const std::string& name : made) {
      struct stat st;
      if (stat(PathOf(name).c_str(), &st) == 0)
        written[name] = std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
    }
    return written;
  };
  // Lists the files whose time has not changed, sorted by their place in made, so the result can
  // be compared with made or a part of it.
  auto kept = [&](const std::map<std::string, std::int64_t>& before) {
    std::vector<std::string> names;
    for (const auto& [name, time] : times())
      if (before.contains(name) && before.at(name) == time) names.push_back(name);
    std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
      return std::find(made.begin(), made.end(), a) < std::find(made.begin(), made.end(), b);
    });
    return names;
  };
  // Puts the option right after the command name and returns a copy, leaving album and thumbs
  // unchanged.
  auto with = [](std::vector<std::string> args, const char* option) {
    args.insert(args.begin() + 1, option);
    return args;
  };
  // This first run finds nothing current, so it writes every file even with --incremental.
  ASSERT_EQ(RunCli(with(album, "--incremental")).exit_code, 0);
  ASSERT_EQ(RunCli(thumbs).exit_code, 0);

  std::map<std::string, std::int64_t> before = times();
  // With nothing changed, the second run writes no page and no thumbnail, and all four times stay
  // as they were.
  EXPECT_EQ(test::WithoutSeconds(RunCli(with(album, "--incremental")).out),
            "1 folder, 0 pages, 0 thumbnails, 0 skipped in T s\nDone\n");
  EXPECT_EQ(test::WithoutSeconds(RunCli(with(thumbs, "--incremental")).out),
            "0 thumbnails, 0 skipped in T s\nDone\n");
  EXPECT_EQ(kept(before), made);

  // The picture set back to its own time: both thumbnails are made anew.
  struct stat picture;
  ASSERT_EQ(stat(PathOf("root/a.bmp").c_str(), &picture), 0);
  const struct timespec same[2] = {picture.st_atim, picture.st_mtim};
  // The picture's access and modification times are set to the values they already have. Its
  // modification time stays the same, yet both thumbnails must be made anew while both pages are
  // kept.
  ASSERT_EQ(utimensat(AT_FDCWD, PathOf("root/a.bmp").c_str(), same, 0), 0);
  before = times();
  EXPECT_EQ(RunCli(with(album, "--incremental")).exit_code, 0);
  EXPECT_EQ(RunCli(with(thumbs, "--incremental")).exit_code, 0);
  EXPECT_EQ(kept(before), (std::vector<std::string>{"root/index.html", "root/a.html"}));

  before = times();
  // Without --incremental, every file is written again and gets a new time.
  EXPECT_EQ(RunCli(album).exit_code, 0);
  EXPECT_EQ(RunCli(thumbs).exit_code, 0);
  EXPECT_EQ(kept(before), std::vector<std::string>{});
}

TEST_F(ThumbsCommandTest, AlbumWarnsOfPagesWrittenTwice) {
  fs::create_directory(PathOf("root"));
  // a.bmp and a.jpg both give a.html, and index.jpg's page has the folder index's name. With
  // --skip-thumbs the empty files are not read and not counted as skipped.
  for (const char* name : {"root/a.bmp", "root/a.jpg", "root/index.jpg"}) WriteText(name, "");
  const CliResult run =
      RunCli({"album", PathOf("root"), "--index-template", "", "--picture-template", "",
              "--skip-thumbs"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // Four pages: the folder index plus one page for each of the three files.
  EXPECT_EQ(test::WithoutSeconds(run.out), "1 folder, 4 pages, 0 thumbnails, 0 skipped in T s\nDone\n");
  EXPECT_EQ(run.err, "corvelle-cli: warning: " + PathOf("root/a.html") +
                         " is written twice: the page of a.jpg replaces the page of a.bmp\n"
                         "corvelle-cli: warning: " + PathOf("root/index.html") +
                         " is written twice: the page of index.jpg replaces the folder's index "
                         "page\n");
}

TEST_F(ThumbsCommandTest, AlbumListsSkippedPicturesAsWarnings) {
  fs::create_directory(PathOf("root"));
  WriteBmp("root/a.bmp", 100, 80);
  WriteText("root/broken.jpg", "no picture");
  // album counts the hidden picture as skipped and warns of it, which thumbs does not.
  WriteBmp("root/.b.bmp", 100, 80);
  WriteText("index.tpl", "<#THUMBSTABLE>");
  WriteText("picture.tpl", "<#PICTURE>");

  const CliResult run = RunCli({"album", "--root", PathOf("root"), "--index-template",
                                PathOf("index.tpl"), "--picture-template", PathOf("picture.tpl"),
                                "--width", "60", "--height", "60", "--columns", "2"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(test::WithoutSeconds(run.out),
            "1 folder, 4 pages, 1 thumbnail, 2 skipped in T s\nDone\n");
  EXPECT_EQ(SizeAndFormat("root/a_thumb.bmp"), "60x60 Rgb24");
  const std::string hidden =
      "corvelle-cli: warning: skipped " + PathOf("root/.b.bmp") + ": hidden or not a plain file\n";
  const std::string broken = "corvelle-cli: warning: skipped " + PathOf("root/broken.jpg") + ": ";
  EXPECT_EQ(run.err.rfind(hidden + broken, 0), 0u) << run.err;
  // Exactly two lines of warnings, so no other warning is printed.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2);
}

}  // namespace
}  // namespace corvelle
