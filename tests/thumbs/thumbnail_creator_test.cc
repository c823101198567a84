#include "thumbs/thumbnail_creator.h"
#include "thumbs/creator_shelf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/image.h"
#include "image/draw.h"
#include "image/errors.h"
#include "image/registry.h"
#include "platform/file.h"
#include "support/as_nobody.h"
#include "support/error_of.h"
#include "support/file_size_limit.h"
#include "support/files.h"
#include "support/pictures.h"
#include "support/temp_dir.h"
#include "thumbs/image_fixtures.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;

constexpr ColourRGB kWhite = 0xFFFFFF;
constexpr ColourRGB kBlack = 0x000000;

using test::ReadFile;
using test::ReadPicture;
using test::RunAsNobody;
using test::TempDir;
using test::Touch;
using test::WriteFile;
using test::WritePicture;

using fixtures::PictureBounds;

std::string Describe(const Rect& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ") " +
         std::to_string(r.right - r.left) + " x " + std::to_string(r.bottom - r.top);
}

// Runs a creator over one black picture and returns where the picture landed
// on the white box.
struct FitCase {
  int picture_width, picture_height;
  int box_width, box_height;
  bool enlarge;
  Rect expected;  // left, top, right, bottom
};

TEST(ThumbnailCreator, FitsAndCentresPictures) {
  const FitCase cases[] = {
      {200, 150, 60, 60, false, {0, 8, 60, 52}},  // 45 rounded, then made even
      {150, 200, 60, 60, false, {8, 0, 52, 60}},
      {100, 100, 60, 60, false, {0, 0, 60, 60}},
      {60, 60, 60, 60, false, {0, 0, 60, 60}},  // the box size still passes the resize
      {59, 59, 60, 60, false, {0, 0, 59, 59}},  // smaller on both sides: unscaled
      {59, 60, 60, 60, false, {1, 0, 59, 60}},  // the height reaches the box: 58 x 60
      {40, 30, 60, 60, true, {0, 8, 60, 52}},   // enlarged to 60 x 45, made even
      {40, 30, 60, 60, false, {10, 15, 50, 45}},
      {1000, 20, 60, 60, false, {0, 29, 60, 30}},  // a side of 1 stays 1
      {61, 60, 60, 60, false, {0, 1, 60, 59}},     // a short odd 59 becomes 58
  };
  for (const FitCase& c : cases) {
    TempDir dir;
    WritePicture(dir / "p.bmp", c.picture_width, c.picture_height);
    ThumbnailCreator creator;
    creator.set_width(c.box_width);
    creator.set_height(c.box_height);
    creator.set_enlarge(c.enlarge);
    creator.AddFiles(dir / "p.bmp");
    creator.Execute();
    auto thumb = ReadPicture(dir / "p_thumb.bmp");
    SCOPED_TRACE(std::to_string(c.picture_width) + " x " + std::to_string(c.picture_height));
    EXPECT_EQ(thumb->width(), c.box_width);
    EXPECT_EQ(thumb->height(), c.box_height);
    EXPECT_EQ(Describe(PictureBounds(*thumb)), Describe(c.expected));
  }
}

// A 200 x 150 picture in a 100 x 50 box becomes 100 x 75 and is drawn at
// y -12: 12 rows are lost at the top and 13 at the bottom.
TEST(ThumbnailCreator, CropsASideThatOverflowsTheBox) {
  TempDir dir;
  auto picture = std::make_unique<Image>();
  picture->NewImage(200, 150, ImageFormat::kPalette8, nullptr, 96, 96);
  picture->Fill(kBlack);
  const ColourRGB red = 0xAA0000, blue = 0x0000AA;  // entries of the default palette
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 200; ++x) {
      if (y < 26) picture->SetPixelColour(x, y, red);  // 13 rows once halved
      if (y >= 124) picture->SetPixelColour(x, y, blue);
    }
  SaveImageFile(*picture, dir / "wide.bmp");

  ThumbnailCreator creator;
  creator.set_width(100);
  creator.set_height(50);
  creator.AddFiles(dir / "wide.bmp");
  creator.Execute();

  auto thumb = ReadPicture(dir / "wide_thumb.bmp");
  ASSERT_EQ(thumb->width(), 100);
  ASSERT_EQ(thumb->height(), 50);
  EXPECT_EQ(thumb->GetPixelColour(50, 0), red);  // the last of the 13 red rows
  for (int y = 1; y < 50; ++y) EXPECT_EQ(thumb->GetPixelColour(50, y), kBlack) << "row " << y;
}

TEST(ThumbnailCreator, ASideThatRoundsToZeroEndsTheRun) {
  TempDir dir;
  WritePicture(dir / "a.bmp", 1000, 5);
  WritePicture(dir / "b.bmp", 100, 100);
  ThumbnailCreator creator;
  creator.AddFiles(dir / "*.bmp");
  EXPECT_THROW(creator.Execute(), Error);
  EXPECT_FALSE(fs::exists(dir / "a_thumb.bmp"));
  EXPECT_FALSE(fs::exists(dir / "b_thumb.bmp"));
}

TEST(ThumbnailCreator, KeepsFormatPaletteAndResolution) {
  TempDir dir;
  // A gray JPEG gives a gray JPEG thumbnail.
  auto gray = std::make_unique<Image>();
  gray->NewImage(120, 90, ImageFormat::kGray8, nullptr, 300, 300);
  gray->Fill(0x404040);
  SaveImageFile(*gray, dir / "gray.jpg");
  // A 256-colour BMP with a palette of its own gives the same palette.
  Palette palette;
  palette.count = 256;
  for (int i = 0; i < 256; ++i)
    palette.entries[i] = {static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i), 7, 0};
  auto indexed = std::make_unique<Image>();
  indexed->NewImage(30, 100, ImageFormat::kPalette8, &palette, 150, 75);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 30; ++x) indexed->SetPixelIndex(x, y, static_cast<std::uint8_t>(x + y));
  SaveImageFile(*indexed, dir / "indexed.BMP");

  ThumbnailCreator creator;
  creator.AddFiles(dir / "*.*");
  ASSERT_EQ(creator.files().size(), 2u);
  creator.Execute();

  auto gray_thumb = ReadPicture(dir / "gray_thumb.jpg");
  EXPECT_EQ(gray_thumb->format(), ImageFormat::kGray8);
  EXPECT_EQ(gray_thumb->width(), 60);
  EXPECT_EQ(gray_thumb->XDpi(), 300);

  auto indexed_thumb = ReadPicture(dir / "indexed_thumb.BMP");
  EXPECT_EQ(indexed_thumb->format(), ImageFormat::kPalette8);
  EXPECT_EQ(indexed_thumb->XDpi(), 150);
  EXPECT_EQ(indexed_thumb->YDpi(), 75);
  ASSERT_EQ(indexed_thumb->palette().count, 256);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(indexed_thumb->palette().entries[i].red, 255 - i);
    EXPECT_EQ(indexed_thumb->palette().entries[i].green, i);
  }
  // Fitted to 18 x 60 and drawn at x 21 on the background's nearest entry.
  EXPECT_EQ(indexed_thumb->GetPixelIndex(21, 0), 0);
  EXPECT_NE(indexed_thumb->GetPixelIndex(20, 0), 0);
}

TEST(ThumbnailCreator, ForcedFormatAppliesToFittedPicturesOnly) {
  TempDir dir;
  WritePicture(dir / "big.bmp", 120, 120);
  WritePicture(dir / "small.bmp", 20, 20);
  ThumbnailCreator creator;
  creator.set_force_format(true);
  creator.AddFiles(dir / "*.bmp");
  creator.Execute();
  EXPECT_EQ(ReadPicture(dir / "big_thumb.bmp")->format(), ImageFormat::kRgb24);
  EXPECT_EQ(ReadPicture(dir / "small_thumb.bmp")->format(), ImageFormat::kPalette8);
}

TEST(ThumbnailCreator, BackgroundColourFillsTheBox) {
  TempDir dir;
  WritePicture(dir / "p.bmp", 20, 10, ImageFormat::kRgb24);
  ThumbnailCreator creator;
  creator.set_background_colour(0x123456);
  creator.AddFiles(dir / "p.bmp");
  creator.Execute();
  auto thumb = ReadPicture(dir / "p_thumb.bmp");
  EXPECT_EQ(thumb->GetPixelColour(0, 0), 0x123456u);
  EXPECT_EQ(thumb->GetPixelColour(30, 30), kBlack);
}

struct NameCase {
  std::string file_name, suffix, output_folder, expected;
};

TEST(ThumbnailCreator, NamesThumbnails) {
  TempDir out;
  const NameCase cases[] = {
      {"/pics/beach.JPG", "_thumb", "", "/pics/beach_thumb.JPG"},
      {"beach", "_thumb", "", "beach_thumb"},
      {"archive.tar.bmp", "-small", "", "archive.tar-small.bmp"},
      {"/pics.old/beach", "_thumb", "", "/pics.old/beach_thumb"},
      {"/pics/beach.JPG", "_thumb", out.path(), out / "beach_thumb.JPG"},
      {"beach.jpg", "_thumb", out.path() + "/", out / "beach_thumb.jpg"},
  };
  for (const NameCase& c : cases) {
    ThumbnailCreator creator;
    creator.set_suffix(c.suffix);
    if (!c.output_folder.empty()) creator.SetOutputFolder(c.output_folder);
    EXPECT_EQ(creator.ThumbnailPath(c.file_name), c.expected);
  }
}

TEST(ThumbnailCreator, CallbackNameKeepsOnlyItsFileNameUnderAnOutputFolder) {
  TempDir out;
  ThumbnailCreator creator;
  creator.set_on_thumb_name([](const std::string& file_name, std::string& thumb_name) {
    thumb_name = "../../elsewhere/" + file_name + ".small.jpg";
  });
  EXPECT_EQ(creator.ThumbnailPath("a.bmp"), "../../elsewhere/a.bmp.small.jpg");
  creator.SetOutputFolder(out.path());
  EXPECT_EQ(creator.ThumbnailPath("/pics/a.bmp"), out / "a.bmp.small.jpg");
}

TEST(ThumbnailCreator, OutputFolderMustExist) {
  TempDir dir;
  Touch(dir / "file");
  ThumbnailCreator creator;
  creator.SetOutputFolder(dir.path());
  for (const std::string& folder : {std::string(), dir / "missing", dir / "file"}) {
    try {
      creator.SetOutputFolder(folder);
      ADD_FAILURE() << folder;
    } catch (const ImageError& e) {
      EXPECT_EQ(std::string(e.what()), "Directory does not exist, " + folder);
    }
    EXPECT_EQ(creator.output_folder(), dir.path());
  }
}

TEST(ThumbnailCreator, WritesIntoTheOutputFolder) {
  TempDir dir, out;
  WritePicture(dir / "p.bmp", 80, 80);
  ThumbnailCreator creator;
  creator.SetOutputFolder(out.path());
  creator.AddFiles(dir / "p.bmp");
  creator.Execute();
  EXPECT_TRUE(fs::exists(out / "p_thumb.bmp"));
  EXPECT_FALSE(fs::exists(dir / "p_thumb.bmp"));
}

// The unreadable picture is skipped (its old thumbnail left alone) and told
// to the skip handler; the pictures around it get their thumbnails and every
// index still gets its progress report.
TEST(ThumbnailCreator, SkipsAnUnreadablePictureBetweenTwoGoodOnes) {
  TempDir dir;
  WritePicture(dir / "a.bmp", 80, 80);
  WriteFile(dir / "b.jpg", "not a picture");
  WriteFile(dir / "b_thumb.jpg", "old");
  WritePicture(dir / "c.bmp", 80, 80);

  ThumbnailCreator creator;
  creator.AddFiles(dir / "?.*");
  ASSERT_EQ(creator.files().size(), 3u);
  std::vector<int> percents;
  const void* reporter = nullptr;
  creator.set_on_progress([&](const void* sender, int percent) {
    reporter = sender;
    percents.push_back(percent);
  });
  std::vector<std::string> skipped;
  creator.set_on_skip([&](const std::string& file_name, const std::string& reason) {
    EXPECT_FALSE(reason.empty());
    skipped.push_back(file_name);
  });
  creator.Execute();

  EXPECT_TRUE(fs::exists(dir / "a_thumb.bmp"));
  EXPECT_TRUE(fs::exists(dir / "c_thumb.bmp"));
  EXPECT_EQ(ReadFile(dir / "b_thumb.jpg"), "old");
  EXPECT_EQ(skipped, std::vector<std::string>{dir / "b.jpg"});
  EXPECT_EQ(percents, (std::vector<int>{0, 0, 50, 100, 100}));
  EXPECT_EQ(reporter, &creator);
}

TEST(ThumbnailCreator, ReportsProgressForEmptyAndSingleRuns) {
  TempDir dir;
  WritePicture(dir / "a.bmp", 10, 10);
  ThumbnailCreator creator;
  std::vector<int> percents;
  creator.set_on_progress([&](const void*, int percent) { percents.push_back(percent); });
  creator.Execute();
  EXPECT_EQ(percents, (std::vector<int>{0, 0}));
  percents.clear();
  creator.AddFiles(dir / "a.bmp");
  creator.Execute();
  EXPECT_EQ(percents, (std::vector<int>{0, 0, 0}));
}

// An error ends the run after the final progress report; the remaining
// pictures are not processed.
TEST(ThumbnailCreator, AnErrorEndsTheRunAfterTheFinalReport) {
  TempDir dir;
  WritePicture(dir / "a.bmp", 10, 10);
  WritePicture(dir / "b.bmp", 10, 10);
  WritePicture(dir / "c.bmp", 10, 10);
  ThumbnailCreator creator;
  creator.AddFiles(dir / "*.bmp");
  creator.set_on_thumb_name([](const std::string& file_name, std::string& thumb_name) {
    thumb_name = file_name.ends_with("b.bmp") ? file_name + ".pcx" : file_name + ".bmp";
  });
  std::vector<int> percents;
  creator.set_on_progress([&](const void*, int percent) { percents.push_back(percent); });
  try {
    creator.Execute();
    FAIL();
  } catch (const ImageError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Graphic files of .pcx format are not supported or not registered");
  }
  EXPECT_EQ(percents, (std::vector<int>{0, 0, 100}));
  EXPECT_TRUE(fs::exists(dir / "a.bmp.bmp"));
  EXPECT_FALSE(fs::exists(dir / "c.bmp.bmp"));
}

// A link at a thumbnail's name is replaced by the thumbnail; the file it
// pointed to stays as it was.
TEST(ThumbnailCreator, ReplacesALinkAtTheThumbnailsName) {
  TempDir dir;
  fs::create_directory(dir / "pics");
  WritePicture(dir / "pics/a.bmp", 80, 80);
  WriteFile(dir / "precious.bmp", "precious");
  fs::create_symlink(dir / "precious.bmp", dir / "pics/a_thumb.bmp");
  ThumbnailCreator creator;
  creator.AddFiles(dir / "pics/*.bmp");
  creator.Execute();
  EXPECT_EQ(ReadFile(dir / "precious.bmp"), "precious");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "pics/a_thumb.bmp")));
  EXPECT_EQ(ReadPicture(dir / "pics/a_thumb.bmp")->width(), 60);
}

// A thumbnail that cannot be written whole (past a file-size limit, as on a
// full disk) leaves the old one and no temporary file, and the error names
// it.
TEST(ThumbnailCreator, AThumbnailThatFailsPartWayLeavesTheOldOne) {
  TempDir dir;
  WritePicture(dir / "a.bmp", 300, 300, ImageFormat::kRgb24);
  WriteFile(dir / "a_thumb.bmp", "old");
  const test::LimitedChildResult child = test::OutputWithFileSizeLimit(4096, [&] {
    return test::ErrorOf([&] {
      ThumbnailCreator creator;
      creator.set_width(200);
      creator.set_height(200);
      creator.AddFiles(dir / "a.bmp");
      creator.Execute();
    });
  });
  EXPECT_TRUE(child.exited);
  EXPECT_EQ(child.output,
            "Cannot create file \"" + (dir / "a_thumb.bmp") + "\". " + SystemErrorText(EFBIG));
  EXPECT_EQ(ReadFile(dir / "a_thumb.bmp"), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 2);
}

// A current thumbnail is newer than its picture and has the box size and
// the format the creator would make: a fitted picture takes the resizer's
// format when it is forced, a centred one keeps its own.
TEST(ThumbnailCreator, TellsCurrentThumbnails) {
  TempDir dir;
  WritePicture(dir / "big.bmp", 120, 90);   // Palette8, fitted
  WritePicture(dir / "small.bmp", 20, 20);  // Palette8, only centred
  auto set_time = [&](const std::string& name, std::int64_t seconds) {
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir / name).c_str(), times, 0), 0);
  };
  // Thumbnails are set an hour ahead, so that they are newer than every
  // change of their pictures (setting a time changes a file too).
  const std::int64_t later = static_cast<std::int64_t>(std::time(nullptr)) + 3600;
  // Runs a creator over both pictures with every thumbnail set later;
  // returns the thumbnails made anew.
  auto run = [&](bool keep_current, bool force_format) {
    for (const char* name : {"big_thumb.bmp", "small_thumb.bmp"})
      if (fs::exists(dir / name)) set_time(name, later);
    ThumbnailCreator creator;
    creator.set_force_format(force_format);
    for (const char* name : {"big", "small"}) {
      const std::string picture = dir / (name + std::string(".bmp"));
      const std::string thumbnail = creator.ThumbnailPath(picture);
      if (!keep_current || !creator.ThumbnailIsCurrent(picture, thumbnail))
        creator.MakeThumbnail(picture, thumbnail);
    }
    std::vector<std::string> made;
    for (const char* name : {"big_thumb.bmp", "small_thumb.bmp"}) {
      struct stat st;
      if (stat((dir / name).c_str(), &st) == 0 && st.st_mtim.tv_sec != later) made.push_back(name);
    }
    return made;
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(run(true, false), (Names{"big_thumb.bmp", "small_thumb.bmp"}));
  EXPECT_EQ(run(true, false), Names{});
  EXPECT_EQ(run(false, false), (Names{"big_thumb.bmp", "small_thumb.bmp"}));
  EXPECT_EQ(run(true, true), Names{"big_thumb.bmp"});
  EXPECT_EQ(ReadPicture(dir / "big_thumb.bmp")->format(), ImageFormat::kRgb24);
  EXPECT_EQ(run(true, true), Names{});
  EXPECT_EQ(run(true, false), Names{"big_thumb.bmp"});

  ThumbnailCreator creator;
  EXPECT_TRUE(creator.ThumbnailIsCurrent(dir / "small.bmp", dir / "small_thumb.bmp"));
  set_time("small.bmp", later + 1);
  EXPECT_FALSE(creator.ThumbnailIsCurrent(dir / "small.bmp", dir / "small_thumb.bmp"));
  creator.set_width(61);
  set_time("small.bmp", 1000);
  EXPECT_FALSE(creator.ThumbnailIsCurrent(dir / "small.bmp", dir / "small_thumb.bmp"));

  // A picture replaced by another that keeps an older modification time
  // (cp -p, touch -r) is no longer the one its thumbnail was made from.
  ThumbnailCreator box;
  set_time("small_thumb.bmp", 2000);
  set_time("small.bmp", 1000);
  EXPECT_FALSE(box.ThumbnailIsCurrent(dir / "small.bmp", dir / "small_thumb.bmp"));
}

TEST(ThumbnailCreator, AReadOnlyThumbnailEndsTheRun) {
  TempDir dir;
  chmod(dir.path().c_str(), 0777);
  WritePicture(dir / "a.bmp", 80, 80);
  WritePicture(dir / "b.bmp", 80, 80);
  WritePicture(dir / "c.bmp", 80, 80);
  WriteFile(dir / "b_thumb.bmp", "old");
  chmod((dir / "b_thumb.bmp").c_str(), 0444);

  int code = RunAsNobody([&] {
    ThumbnailCreator creator;
    creator.AddFiles(dir / "*.bmp");
    try {
      creator.Execute();
    } catch (const Error& e) {
      return std::string(e.what()).find("b_thumb.bmp") != std::string::npos ? 0 : 2;
    }
    return 1;
  }).exit_code;
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(fs::exists(dir / "a_thumb.bmp"));
  EXPECT_FALSE(fs::exists(dir / "c_thumb.bmp"));
  EXPECT_EQ(ReadFile(dir / "b_thumb.bmp"), "old");
}

TEST(ThumbnailCreator, AddFilesTakesPlainRegisteredFilesInListingOrder) {
  TempDir dir;
  Touch(dir / "b.JPG");
  Touch(dir / "a.jpg");
  Touch(dir / ".hidden.jpg");
  fs::create_directory(dir / "folder.jpg");
  mkfifo((dir / "pipe.jpg").c_str(), 0644);
  Touch(dir / "locked.bmp");
  chmod((dir / "locked.bmp").c_str(), 0444);
  Touch(dir / "notes.txt");
  Touch(dir / "anim.gif");
  Touch(dir / "jpg");
  symlink("a.jpg", (dir / "link.jpg").c_str());
  symlink("missing.jpg", (dir / "dangling.jpg").c_str());

  struct MaskCase {
    std::string mask;
    std::vector<std::string> expected;
  };
  const MaskCase cases[] = {
      {"*.jpg", {"a.jpg", "b.JPG", "link.jpg"}},
      // Every format that is read, those that are not written (GIF) too.
      {"*.*", {"a.jpg", "anim.gif", "b.JPG", "link.jpg", "locked.bmp"}},
      {"*", {"a.jpg", "anim.gif", "b.JPG", "link.jpg", "locked.bmp"}},
      {"?.JP?", {"a.jpg", "b.JPG"}},
      {"L*", {"link.jpg", "locked.bmp"}},
      {"notes.txt", {}},
      {"nothing*", {}},
  };
  for (const MaskCase& c : cases) {
    ThumbnailCreator creator;
    creator.AddFiles(dir / c.mask);
    std::vector<std::string> expected;
    for (const std::string& name : c.expected) expected.push_back(dir / name);
    EXPECT_EQ(creator.files(), expected) << c.mask;
  }
}

TEST(ThumbnailCreator, AddFilesAppendsAndToleratesAMissingFolder) {
  TempDir dir;
  Touch(dir / "a.jpg");
  ThumbnailCreator creator;
  creator.AddFiles(dir / "*.jpg");
  creator.AddFiles(dir / "missing/*.jpg");
  creator.AddFiles(dir / "A.JPG");  // no such name: matched without regard to case
  EXPECT_EQ(creator.files(), (std::vector<std::string>{dir / "a.jpg", dir / "a.jpg"}));
}

// Names that differ only in letter case are different files here: a mask
// without wildcards takes the one it names exactly.
TEST(ThumbnailCreator, AddFilesPrefersTheExactName) {
  TempDir dir;
  Touch(dir / "a.jpg");
  Touch(dir / "A.jpg");
  Touch(dir / ".b.jpg");
  ThumbnailCreator creator;
  creator.AddFiles(dir / "A.jpg");
  creator.AddFiles(dir / ".b.jpg");
  EXPECT_EQ(creator.files(), std::vector<std::string>{dir / "A.jpg"});
}

// One thumbnail under whatever name the caller gives: a picture name with
// wildcards stands for itself alone, and the box and the skip handler apply
// as they do for Execute.
TEST(ThumbnailCreator, MakesOneThumbnailUnderTheGivenName) {
  TempDir dir, out;
  WritePicture(dir / "x*?.bmp", 200, 100, ImageFormat::kRgb24);
  WritePicture(dir / "xy.bmp", 100, 100);
  WriteFile(dir / "broken.jpg", "not a picture");
  ThumbnailCreator creator;
  creator.set_width(50);
  creator.set_height(40);
  std::vector<std::string> skipped;
  creator.set_on_skip(
      [&](const std::string& file_name, const std::string&) { skipped.push_back(file_name); });

  EXPECT_TRUE(creator.MakeThumbnail(dir / "x*?.bmp", out / "small.bmp"));
  auto thumb = ReadPicture(out / "small.bmp");
  EXPECT_EQ(thumb->width(), 50);
  EXPECT_EQ(thumb->height(), 40);
  EXPECT_EQ(Describe(PictureBounds(*thumb)), Describe({0, 8, 50, 32}));

  EXPECT_FALSE(creator.MakeThumbnail(dir / "broken.jpg", out / "broken.jpg"));
  EXPECT_EQ(skipped, std::vector<std::string>{dir / "broken.jpg"});

  // Refused before anything is written.
  auto refusal = [&](const std::string& thumbnail) {
    return test::ErrorOf<ImageError>([&] { creator.MakeThumbnail(dir / "xy.bmp", thumbnail); });
  };
  EXPECT_EQ(refusal(dir / "xy.bmp"),
            "The thumbnail would replace its picture, " + (dir / "xy.bmp"));
  EXPECT_EQ(refusal(out / "xy.pcx"),
            "Graphic files of .pcx format are not supported or not registered");
  EXPECT_EQ(refusal(out / "xy.gif"), "Writing GIF files is not supported");

  std::vector<std::string> written;
  for (const auto& entry : fs::directory_iterator(out.path()))
    written.push_back(entry.path().filename().string());
  EXPECT_EQ(written, std::vector<std::string>{"small.bmp"});
  EXPECT_FALSE(fs::exists(dir / "xy_thumb.bmp"));
  EXPECT_TRUE(creator.files().empty());
}

TEST(ThumbnailCreator, RefusesToWriteAThumbnailOverItsPicture) {
  TempDir dir;
  WritePicture(dir / "p.bmp", 80, 80);
  const auto size = fs::file_size(dir / "p.bmp");
  ThumbnailCreator creator;
  creator.set_suffix("");
  creator.AddFiles(dir / "p.bmp");
  try {
    creator.Execute();
    FAIL();
  } catch (const ImageError& e) {
    EXPECT_EQ(std::string(e.what()), "The thumbnail would replace its picture, " + (dir / "p.bmp"));
  }
  EXPECT_EQ(fs::file_size(dir / "p.bmp"), size);
}

// A shelf lends each creator to one borrower at a time, set up once, and
// lends it again once it is back.
TEST(CreatorShelf, LendsEachCreatorToOneBorrowerAtATime) {
  int set_ups = 0;
  CreatorShelf shelf([&set_ups](ThumbnailCreator& creator) {
    ++set_ups;
    creator.set_width(123);
  });
  const ThumbnailCreator* first = nullptr;
  {
    const CreatorShelf::Loan a = shelf.Borrow();
    const CreatorShelf::Loan b = shelf.Borrow();
    EXPECT_NE(&*a, &*b);
    EXPECT_EQ(a->width(), 123);
    EXPECT_EQ(b->width(), 123);
    a->set_on_skip([](const std::string&, const std::string&) {});
    first = &*a;
  }
  EXPECT_EQ(set_ups, 2);
  const CreatorShelf::Loan again = shelf.Borrow();
  EXPECT_EQ(&*again, first);  // the last one given back
  EXPECT_EQ(set_ups, 2);
}

}  // namespace
}  // namespace corvelle
