// The album run with its thumbnail step, over real JPEG and BMP pictures.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/album.h"
#include "app/thumbnail_step.h"
#include "image/image.h"
#include "platform/file.h"
#include "support/as_nobody.h"
#include "support/error_of.h"
#include "support/file_size_limit.h"
#include "support/files.h"
#include "support/pictures.h"
#include "support/temp_dir.h"
#include "thumbs/thumbnail_names.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::ReadPicture;
using test::WriteFile;

class AlbumThumbnailsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    chmod(base_.path().c_str(), 0755);  // reachable for the step run as nobody
    fs::create_directory(Path("root"));
    WriteFile(Path("index.tpl"), "<#THUMBSTABLE><#FOLDERS>");
    WriteFile(Path("picture.tpl"), "<#PICTURE>");
    settings_.root_folder = Path("root");
    settings_.index_template = Path("index.tpl");
    settings_.picture_template = Path("picture.tpl");
    settings_.width = "60";
    settings_.height = "60";
    settings_.columns = "3";
  }

  std::string Path(const std::string& name) const { return base_ / name; }

  // A photograph-like picture: a colour ramp, written by the codec of the
  // name's extension.
  static void WritePicture(const std::string& path, int width, int height, ImageFormat format) {
    test::WritePicture(path, width, height, format, [format](int x, int y) -> std::uint32_t {
      if (format == ImageFormat::kRgb24)
        return MakeColour(static_cast<std::uint8_t>(x % 256), static_cast<std::uint8_t>(y % 256),
                          128);
      return static_cast<std::uint8_t>(x + y);
    });
  }

  test::TempDir base_;
  AlbumSettings settings_;
};

TEST_F(AlbumThumbnailsTest, MakesEveryThumbnailInThePicturesFormat) {
  WritePicture(Path("root/beach.JPG"), 320, 240, ImageFormat::kRgb24);
  WriteFile(Path("root/beach_thumb.JPG"), "old thumbnail");
  WritePicture(Path("root/tower.bmp"), 150, 400, ImageFormat::kPalette8);
  WritePicture(Path("root/.secret.jpg"), 100, 100, ImageFormat::kRgb24);
  WriteFile(Path("root/.secret_thumb.jpg"), "old thumbnail");
  WriteFile(Path("root/broken.jpeg"), "no picture in here");
  WriteFile(Path("root/broken_thumb.jpeg"), "old thumbnail");
  fs::create_directory(Path("root/sub"));
  WritePicture(Path("root/sub/small.BMP"), 30, 20, ImageFormat::kRgb24);
  WritePicture(Path("root/sub/gray.jpg"), 90, 90, ImageFormat::kGray8);

  std::map<std::string, std::string> skipped;
  RunAlbum(settings_, [&](const std::string& picture, const std::string& reason) {
    skipped[picture] = reason;
  });

  struct Expected {
    std::string thumb;
    ImageFormat format;
  };
  const Expected made[] = {
      {"root/beach_thumb.JPG", ImageFormat::kRgb24},
      {"root/tower_thumb.bmp", ImageFormat::kPalette8},
      {"root/sub/small_thumb.BMP", ImageFormat::kRgb24},
      {"root/sub/gray_thumb.jpg", ImageFormat::kGray8},
  };
  for (const Expected& e : made) {
    SCOPED_TRACE(e.thumb);
    auto thumb = ReadPicture(Path(e.thumb));
    EXPECT_EQ(thumb->width(), 60);
    EXPECT_EQ(thumb->height(), 60);
    EXPECT_EQ(thumb->format(), e.format);
  }
  // The old thumbnails of pictures that got none are gone.
  EXPECT_FALSE(fs::exists(Path("root/.secret_thumb.jpg")));
  EXPECT_FALSE(fs::exists(Path("root/broken_thumb.jpeg")));
  ASSERT_EQ(skipped.size(), 2u);
  EXPECT_EQ(skipped.count(Path("root/.secret.jpg")), 1u);
  EXPECT_FALSE(skipped[Path("root/broken.jpeg")].empty());
  // Every picture keeps its page and its cell.
  EXPECT_TRUE(fs::exists(Path("root/broken.html")));
  EXPECT_TRUE(fs::exists(Path("root/.secret.html")));
  const std::string index = ReadFile(Path("root/index.html"));
  EXPECT_NE(index.find("broken_thumb.jpeg"), std::string::npos);
  EXPECT_NE(index.find("beach_thumb.JPG"), std::string::npos);
  // Thumbnails are never taken for pictures on a later run.
  RunAlbum(settings_);
  EXPECT_FALSE(fs::exists(Path("root/beach_thumb_thumb.JPG")));
  EXPECT_EQ(ReadPicture(Path("root/beach_thumb.JPG"))->width(), 60);
}

// "*" and "?" are legal in names here; such a picture's name must not pick
// up other pictures of the folder.
TEST_F(AlbumThumbnailsTest, APictureNameWithWildcardsMakesOnlyItsOwnThumbnail) {
  WritePicture(Path("root/x*.bmp"), 80, 80, ImageFormat::kRgb24);
  WriteFile(Path("root/xy.bmp"), "no picture");
  std::vector<std::string> skipped;
  RunAlbum(settings_,
           [&](const std::string& picture, const std::string&) { skipped.push_back(picture); });
  EXPECT_TRUE(fs::exists(Path("root/x*_thumb.bmp")));
  EXPECT_EQ(skipped, std::vector<std::string>{Path("root/xy.bmp")});
}

TEST_F(AlbumThumbnailsTest, UsesTheBoxOfTheSettings) {
  WritePicture(Path("root/wide.bmp"), 400, 100, ImageFormat::kRgb24);
  settings_.width = "$50";
  settings_.height = " 30";
  RunAlbum(settings_);
  auto thumb = ReadPicture(Path("root/wide_thumb.bmp"));
  EXPECT_EQ(thumb->width(), 80);
  EXPECT_EQ(thumb->height(), 30);
}

TEST_F(AlbumThumbnailsTest, SkipThumbsLeavesThumbnailsAlone) {
  WritePicture(Path("root/a.bmp"), 100, 100, ImageFormat::kRgb24);
  WriteFile(Path("root/a_thumb.bmp"), "old thumbnail");
  WritePicture(Path("root/b.bmp"), 100, 100, ImageFormat::kRgb24);
  settings_.skip_thumbs = true;
  RunAlbum(settings_);
  EXPECT_EQ(ReadFile(Path("root/a_thumb.bmp")), "old thumbnail");
  EXPECT_FALSE(fs::exists(Path("root/b_thumb.bmp")));
  EXPECT_NE(ReadFile(Path("root/index.html")).find("b_thumb.bmp"), std::string::npos);
}

// The step on its own: a picture that is no plain file, or that has gone,
// is told and the run goes on; a folder that has gone ends the run.
TEST_F(AlbumThumbnailsTest, TheStepPassesOverWhatIsNoPlainFile) {
  mkfifo(Path("root/pipe.bmp").c_str(), 0644);
  WritePicture(Path("root/.hidden.bmp"), 10, 10, ImageFormat::kRgb24);
  fs::create_directory(Path("root/folder.bmp"));
  for (const std::string name : {"pipe.bmp", ".hidden.bmp", "folder.bmp", "gone.bmp"}) {
    SCOPED_TRACE(name);
    const std::string thumb = ThumbnailName(name);
    WriteFile(Path("root/" + thumb), "old thumbnail");
    std::vector<std::string> told;
    RemakeThumbnail(Path("root"), name, thumb, settings_,
                    [&](const std::string& picture, const std::string& reason) {
                      told.push_back(picture + ": " + reason);
                    });
    EXPECT_EQ(told,
              std::vector<std::string>{Path("root/" + name) + ": hidden or not a plain file"});
    EXPECT_FALSE(fs::exists(Path("root/" + thumb)));
  }
  EXPECT_EQ(
      test::ErrorOf([&] { RemakeThumbnail(Path("gone"), "a.bmp", "a_thumb.bmp", settings_); }),
      "Directory does not exist, " + Path("gone"));
}

// A link at a thumbnail's name is replaced by the thumbnail; the file it
// pointed to stays as it was.
TEST_F(AlbumThumbnailsTest, ReplacesALinkAtTheThumbnailsName) {
  WritePicture(Path("root/a.bmp"), 100, 100, ImageFormat::kRgb24);
  WriteFile(Path("precious.bmp"), "precious");
  fs::create_symlink(Path("precious.bmp"), Path("root/a_thumb.bmp"));
  RunAlbum(settings_);
  EXPECT_EQ(ReadFile(Path("precious.bmp")), "precious");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Path("root/a_thumb.bmp"))));
  EXPECT_EQ(ReadPicture(Path("root/a_thumb.bmp"))->width(), 60);
}

// A thumbnail that cannot be written whole ends the run naming it; the old
// one was deleted before, and neither a part of the new one nor a
// temporary file is left.
TEST_F(AlbumThumbnailsTest, AThumbnailThatFailsPartWayLeavesNothing) {
  WritePicture(Path("root/a.bmp"), 300, 300, ImageFormat::kRgb24);
  WriteFile(Path("root/a_thumb.bmp"), "old thumbnail");
  settings_.width = settings_.height = "200";
  const test::LimitedChildResult child = test::OutputWithFileSizeLimit(
      4096, [&] { return test::ErrorOf([&] { RunAlbum(settings_); }); });
  EXPECT_TRUE(child.exited);
  EXPECT_EQ(child.output, "Cannot create file \"" + Path("root/a_thumb.bmp") + "\". " +
                              SystemErrorText(EFBIG));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(Path("root")))
    names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"a.bmp"});
}

// Modification times of the files an album run writes under `root` (links
// and pictures left out), by path relative to `root`.
std::map<std::string, std::int64_t> WrittenFileTimes(const std::string& root) {
  std::map<std::string, std::int64_t> times;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = entry.path().filename();
    if (entry.is_symlink() || !entry.is_regular_file()) continue;
    if (name.find("_thumb") == std::string::npos && !name.ends_with(".html")) continue;
    struct stat st;
    if (lstat(entry.path().c_str(), &st) != 0) continue;
    times[fs::relative(entry.path(), root)] =
        std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
  }
  return times;
}

void SetModified(const std::string& path, std::int64_t seconds) {
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// An incremental run keeps every thumbnail that is newer than its picture
// and has the size and format the run would make, and every page whose
// bytes would not change; whatever is not so is made anew.
TEST_F(AlbumThumbnailsTest, AnIncrementalRunRewritesOnlyWhatIsNotCurrent) {
  fs::create_directory(Path("root/sub"));
  WritePicture(Path("root/beach.JPG"), 320, 240, ImageFormat::kRgb24);
  WritePicture(Path("root/tower.bmp"), 150, 400, ImageFormat::kPalette8);
  WritePicture(Path("root/small.bmp"), 30, 20, ImageFormat::kRgb24);
  WritePicture(Path("root/sub/gray.jpg"), 90, 90, ImageFormat::kGray8);
  WriteFile(Path("root/broken.jpg"), "no picture");
  WriteFile(Path("precious"), "precious");
  const std::vector<std::string> pictures = {"beach.JPG", "tower.bmp", "small.bmp", "sub/gray.jpg",
                                             "broken.jpg"};
  settings_.incremental = true;
  RunAlbum(settings_);

  constexpr std::int64_t kPictureTime = 1'000'000'000;  // 2001
  constexpr std::int64_t kWrittenTime = 1'500'000'000;  // 2017
  struct Step {
    const char* name;
    std::function<void()> change;
    std::set<std::string> rewritten;
  };
  const Step steps[] = {
      {"nothing changed", [] {}, {}},
      {"a picture touched", [&] { SetModified(Path("root/beach.JPG"), kWrittenTime + 1); },
       {"beach_thumb.JPG"}},
      {"a thumbnail cut short",
       [&] { fs::resize_file(Path("root/tower_thumb.bmp"), 100); }, {"tower_thumb.bmp"}},
      {"a thumbnail in another format",
       [&] { WritePicture(Path("root/tower_thumb.bmp"), 60, 60, ImageFormat::kRgb24); },
       {"tower_thumb.bmp"}},
      {"a thumbnail of another size",
       [&] { WritePicture(Path("root/small_thumb.bmp"), 60, 59, ImageFormat::kRgb24); },
       {"small_thumb.bmp"}},
      {"a link at a thumbnail's name",
       [&] {
         fs::remove(Path("root/sub/gray_thumb.jpg"));
         fs::create_symlink(Path("precious"), Path("root/sub/gray_thumb.jpg"));
       },
       {"sub/gray_thumb.jpg"}},
      {"a page changed", [&] { WriteFile(Path("root/sub/gray.html"), "changed"); },
       {"sub/gray.html"}},
      {"the box changed", [&] { settings_.width = "50"; },
       {"beach_thumb.JPG", "tower_thumb.bmp", "small_thumb.bmp", "sub/gray_thumb.jpg"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    for (const auto& [name, time] : WrittenFileTimes(Path("root")))
      SetModified(Path("root/" + name), kWrittenTime);
    for (const std::string& picture : pictures) SetModified(Path("root/" + picture), kPictureTime);
    step.change();
    const std::map<std::string, std::int64_t> before = WrittenFileTimes(Path("root"));
    RunAlbum(settings_);
    std::set<std::string> rewritten;
    for (const auto& [name, time] : WrittenFileTimes(Path("root")))
      if (!before.contains(name) || before.at(name) != time) rewritten.insert(name);
    EXPECT_EQ(rewritten, step.rewritten);
  }
  EXPECT_EQ(ReadFile(Path("precious")), "precious");
  EXPECT_FALSE(fs::is_symlink(Path("root/sub/gray_thumb.jpg")));
  EXPECT_EQ(ReadPicture(Path("root/sub/gray_thumb.jpg"))->width(), 50);

  // Without the option every thumbnail and page is written anew.
  settings_.incremental = false;
  const std::map<std::string, std::int64_t> before = WrittenFileTimes(Path("root"));
  for (const auto& [name, time] : before) SetModified(Path("root/" + name), kWrittenTime);
  RunAlbum(settings_);
  for (const auto& [name, time] : WrittenFileTimes(Path("root")))
    EXPECT_NE(time, kWrittenTime * 1'000'000'000) << name;
}

// A thumbnail that can be neither deleted nor written (its folder and the
// file are not the user's) ends the run with the write error.
TEST_F(AlbumThumbnailsTest, AThumbnailThatCannotBeWrittenEndsTheRun) {
  WritePicture(Path("root/a.bmp"), 100, 100, ImageFormat::kRgb24);
  WriteFile(Path("root/a_thumb.bmp"), "old thumbnail");
  chmod(Path("root/a_thumb.bmp").c_str(), 0444);
  // Root runs the album as nobody, for whom the folder is not writable;
  // any other user gets a folder without write permission.
  const bool as_root = geteuid() == 0;
  chmod(Path("root").c_str(), as_root ? 0755 : 0555);

  const test::ChildResult child = test::RunAsNobody([&] {
    try {
      RunAlbum(settings_);
      return 1;
    } catch (const Error& e) {
      return std::string(e.what()).find("a_thumb.bmp") != std::string::npos ? 0 : 2;
    }
  });
  chmod(Path("root").c_str(), 0755);
  ASSERT_TRUE(child.exited());
  EXPECT_EQ(child.exit_code, 0);
  EXPECT_EQ(ReadFile(Path("root/a_thumb.bmp")), "old thumbnail");
  EXPECT_FALSE(fs::exists(Path("root/index.html")));
}

}  // namespace
}  // namespace corvelle
