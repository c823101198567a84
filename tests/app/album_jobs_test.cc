// The album run on several threads: the same files, bytes, warnings and
// first error as on one thread, and two runs at once in one process.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/album.h"
#include "app/folder_walk.h"
#include "image/image.h"
#include "support/as_nobody.h"
#include "support/files.h"
#include "support/pictures.h"
#include "support/temp_dir.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::WriteFile;

// A photograph-like picture: a colour ramp (an index ramp for palette
// formats), written by the codec of the name's extension.
void WritePicture(const std::string& path, int width, int height,
                  ImageFormat format = ImageFormat::kRgb24) {
  test::WritePicture(path, width, height, format, [format](int x, int y) -> std::uint32_t {
    if (format == ImageFormat::kRgb24)
      return MakeColour(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                        static_cast<std::uint8_t>(x + y));
    return static_cast<std::uint8_t>(x ^ y);
  });
}

// Every file and link under `root` by its path relative to `root`: a file
// with its bytes, a link with its target. Links are not followed.
std::map<std::string, std::string> TreeUnder(const std::string& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
    if (entry.is_symlink())
      tree[name] = "-> " + fs::read_symlink(entry.path()).string();
    else if (entry.is_regular_file())
      tree[name] = ReadFile(entry.path());
    else
      tree[name] = "(folder)";
  }
  return tree;
}

// Every page under `root`, by relative path, with its bytes.
std::map<std::string, std::string> PagesUnder(const std::string& root) {
  std::map<std::string, std::string> pages = TreeUnder(root);
  std::erase_if(pages, [](const auto& page) { return !page.first.ends_with(".html"); });
  return pages;
}

// `text` with every occurrence of `root` taken out, so that messages of two
// fixtures compare.
std::string WithoutRoot(std::string text, const std::string& root) {
  if (root.empty()) return text;
  for (std::size_t at = text.find(root); at != std::string::npos; at = text.find(root, at))
    text.erase(at, root.size());
  return text;
}

// A tree with several folders, pictures that are skipped (unreadable,
// hidden), hidden folders, files that are no pictures, a link back to the
// root and a second path to one folder.
void MakeTree(const std::string& root) {
  fs::create_directories(root + "/Alpha/Deep");
  fs::create_directories(root + "/Beta/.secret");
  fs::create_directories(root + "/Empty");
  WritePicture(root + "/.hidden.jpg", 64, 48);
  WritePicture(root + "/a.jpg", 320, 240);
  WritePicture(root + "/b.bmp", 150, 400, ImageFormat::kPalette8);
  WriteFile(root + "/broken.jpg", "no picture in here");
  WriteFile(root + "/notes.txt", "notes");
  for (int i = 1; i <= 6; ++i)
    WritePicture(root + "/Alpha/p" + std::to_string(i) + ".jpg", 180 + 40 * i, 400 - 30 * i);
  WriteFile(root + "/Alpha/broken.bmp", "BM but nothing more");
  WritePicture(root + "/Alpha/x_thumb.jpg", 30, 30);
  WritePicture(root + "/Alpha/Deep/q.jpg", 200, 260);
  WritePicture(root + "/Alpha/Deep/r.BMP", 90, 40, ImageFormat::kPalette4);
  WritePicture(root + "/Beta/s.jpeg", 240, 240, ImageFormat::kGray8);
  WritePicture(root + "/Beta/.secret/t.jpg", 100, 100);
  fs::create_directory_symlink("Alpha/Deep", root + "/Link");
  fs::create_directory_symlink(".", root + "/loop");
}

class AlbumJobsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(base_ / "index.tpl", "<h1>Index</h1>\r\n<#FOLDERS><#THUMBSTABLE>");
    WriteFile(base_ / "picture.tpl",
              "<p><#PICNAME></p><#PICTURE><a href=\"<#LINK_PREV>\">&lt;</a>"
              "<a href=\"<#LINK_NEXT>\">&gt;</a>");
    settings_.index_template = base_ / "index.tpl";
    settings_.picture_template = base_ / "picture.tpl";
    settings_.width = "60";
    settings_.height = "50";
    settings_.columns = "3";
  }

  AlbumSettings SettingsFor(const std::string& root) const {
    AlbumSettings settings = settings_;
    settings.root_folder = root;
    return settings;
  }

  // A run over `root` with `jobs`; the warnings, without the root, go to
  // `warnings`.
  AlbumRunSummary Run(const std::string& root, int jobs, std::vector<std::string>& warnings) {
    AlbumRunOptions options;
    options.jobs = jobs;
    options.on_skipped = [&](const std::string& picture, const std::string& reason) {
      warnings.push_back(WithoutRoot(picture, root) + ": " + reason);
    };
    return RunAlbum(SettingsFor(root), options);
  }

  test::TempDir base_;
  AlbumSettings settings_;
};

TEST_F(AlbumJobsTest, ManyJobsWriteWhatOneJobWrites) {
  const std::string one = base_ / "one";
  MakeTree(one);
  std::vector<std::string> one_warnings;
  const AlbumRunSummary one_summary = Run(one, 1, one_warnings);
  const std::map<std::string, std::string> one_tree = TreeUnder(one);

  // What one job did is what the tree asks for: three pictures skipped, in
  // listing order.
  ASSERT_EQ(one_warnings.size(), 3u);
  EXPECT_EQ(one_warnings[0], "/.hidden.jpg: hidden or not a plain file");
  EXPECT_EQ(one_warnings[1].rfind("/broken.jpg: ", 0), 0u) << one_warnings[1];
  EXPECT_EQ(one_warnings[2].rfind("/Alpha/broken.bmp: ", 0), 0u) << one_warnings[2];
  // root, Alpha, Deep, Beta, .secret, Empty; Link leads to Deep, entered before.
  EXPECT_EQ(one_summary.folders, 6);
  EXPECT_EQ(one_summary.pages, 6 + 15);
  EXPECT_EQ(one_summary.thumbnails, 12);
  EXPECT_EQ(one_summary.skipped, 3);
  EXPECT_EQ(one_tree.count("Alpha/p6_thumb.jpg"), 1u);
  EXPECT_EQ(one_tree.count("Link/q_thumb.jpg"), 0u);  // made through Alpha/Deep
  EXPECT_EQ(one_tree.count("Alpha/x_thumb_thumb.jpg"), 0u);

  for (int jobs : {2, 4, 8}) {
    SCOPED_TRACE(jobs);
    const std::string many = base_ / ("jobs" + std::to_string(jobs));
    MakeTree(many);
    std::vector<std::string> many_warnings;
    const AlbumRunSummary many_summary = Run(many, jobs, many_warnings);
    EXPECT_EQ(many_warnings, one_warnings);
    EXPECT_EQ(many_summary.folders, one_summary.folders);
    EXPECT_EQ(many_summary.pages, one_summary.pages);
    EXPECT_EQ(many_summary.thumbnails, one_summary.thumbnails);
    EXPECT_EQ(many_summary.skipped, one_summary.skipped);
    EXPECT_TRUE(TreeUnder(many) == one_tree) << "the trees differ";
  }
}

// Progress and skipped pictures reach the caller on its own thread; the
// count of pictures done grows to the total of the first listing pass.
TEST_F(AlbumJobsTest, EventsReachTheCallersThreadAndProgressReachesTheTotal) {
  for (int jobs : {1, 4}) {
    SCOPED_TRACE(jobs);
    const std::string root = base_ / ("events" + std::to_string(jobs));
    MakeTree(root);
    const int total = CountAlbumPictures(root);
    EXPECT_EQ(total, 15);  // Link is not counted: it leads to a folder counted before
    const std::thread::id caller = std::this_thread::get_id();
    int last_done = 0;
    std::vector<std::string> folders;
    AlbumRunOptions options;
    options.jobs = jobs;
    options.on_skipped = [&](const std::string&, const std::string&) {
      EXPECT_EQ(std::this_thread::get_id(), caller);
    };
    options.on_progress = [&](const AlbumProgress& progress) {
      EXPECT_EQ(std::this_thread::get_id(), caller);
      EXPECT_GE(progress.pictures_done, last_done);
      last_done = progress.pictures_done;
      if (folders.empty() || folders.back() != progress.folder) folders.push_back(progress.folder);
    };
    RunAlbum(SettingsFor(root), options);
    EXPECT_EQ(last_done, total);
    EXPECT_EQ(folders.front(), root);
    EXPECT_EQ(folders.back(), root + "/Empty");
  }
}

TEST_F(AlbumJobsTest, TwoAlbumsAtOnceInOneProcess) {
  const std::string reference = base_ / "reference";
  MakeTree(reference);
  std::vector<std::string> reference_warnings;
  Run(reference, 1, reference_warnings);

  const std::string first = base_ / "first";
  const std::string second = base_ / "second";
  MakeTree(first);
  MakeTree(second);
  std::vector<std::string> first_warnings, second_warnings;
  std::string first_error, second_error;
  auto run = [this](const std::string& root, std::vector<std::string>& warnings,
                    std::string& error) {
    try {
      Run(root, 3, warnings);
    } catch (const std::exception& e) {
      error = e.what();
    }
  };
  std::thread other(run, second, std::ref(second_warnings), std::ref(second_error));
  run(first, first_warnings, first_error);
  other.join();

  EXPECT_EQ(first_error, "");
  EXPECT_EQ(second_error, "");
  EXPECT_EQ(first_warnings, reference_warnings);
  EXPECT_EQ(second_warnings, reference_warnings);
  const std::map<std::string, std::string> expected = TreeUnder(reference);
  EXPECT_TRUE(TreeUnder(first) == expected) << "the first tree differs";
  EXPECT_TRUE(TreeUnder(second) == expected) << "the second tree differs";
}

// Hands `path` and everything beneath it to nobody.
void GiveToNobody(const std::string& path) {
  EXPECT_EQ(lchown(path.c_str(), test::kNobody, test::kNobody), 0);
  for (const auto& entry : fs::recursive_directory_iterator(path))
    EXPECT_EQ(lchown(entry.path().c_str(), test::kNobody, test::kNobody), 0);
}

// The folder Stuck is root's, open to all but sticky: nobody may add files
// there but not replace root's, so the thumbnails of b1 and b3 (root's, read
// only) cannot be written while those of b2 and b4 can. b1 is the largest
// picture, so that on many threads b3 fails first. The run must end with
// b1's error as on one thread, and Stuck gets no page.
TEST_F(AlbumJobsTest, AThumbnailThatCannotBeWrittenEndsTheRunAsOnOneThread) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to hand the fixture to nobody";
  chmod(base_.path().c_str(), 0755);
  std::map<int, std::string> errors;
  std::map<int, std::map<std::string, std::string>> pages;
  for (int jobs : {1, 4}) {
    SCOPED_TRACE(jobs);
    const std::string root = base_ / ("stuck" + std::to_string(jobs));
    MakeTree(root);
    const std::string stuck = root + "/Beta/Stuck";
    fs::create_directory(stuck);
    GiveToNobody(root);
    ASSERT_EQ(lchown(stuck.c_str(), 0, 0), 0);
    WritePicture(stuck + "/b1.jpg", 1600, 1200);
    WritePicture(stuck + "/b2.jpg", 40, 40);
    WritePicture(stuck + "/b3.jpg", 40, 30);
    WritePicture(stuck + "/b4.jpg", 40, 40);
    for (const char* thumb : {"/b1_thumb.jpg", "/b3_thumb.jpg"}) {
      WriteFile(stuck + thumb, "old thumbnail");
      chmod((stuck + thumb).c_str(), 0444);
    }
    chmod(stuck.c_str(), 01777);

    const test::ChildResult child = test::OutputAsNobody([&] {
      std::vector<std::string> warnings;
      std::string text;
      try {
        Run(root, jobs, warnings);
        text = "(no error)";
      } catch (const Error& e) {
        text = WithoutRoot(e.what(), root);
      }
      for (const std::string& warning : warnings) text += "\n" + warning;
      return text;
    });
    ASSERT_EQ(child.exit_code, 0);
    errors[jobs] = child.output;
    pages[jobs] = PagesUnder(root);
    EXPECT_NE(child.output.find("/Beta/Stuck/b1_thumb.jpg"), std::string::npos) << child.output;
    EXPECT_TRUE(ReadFile(stuck + "/b1_thumb.jpg") == "old thumbnail");
    // The folders before Stuck have their pages; Stuck and what follows
    // have none.
    EXPECT_EQ(pages[jobs].count("Beta/index.html"), 1u);
    EXPECT_EQ(pages[jobs].count("Beta/.secret/index.html"), 1u);
    EXPECT_EQ(pages[jobs].count("Beta/Stuck/index.html"), 0u);
    EXPECT_EQ(pages[jobs].count("Beta/Stuck/b2.html"), 0u);
    EXPECT_EQ(pages[jobs].count("Empty/index.html"), 0u);
  }
  EXPECT_EQ(errors[4], errors[1]);
  EXPECT_TRUE(pages[4] == pages[1]) << "the pages differ";
}

}  // namespace
}  // namespace corvelle
