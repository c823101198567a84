#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/directory.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;

using test::ReadFile;
using test::TempDir;
using test::Touch;
using test::WriteFile;

TEST(ListingOrder, FoldsAsciiLettersAndBreaksTiesByBytes) {
  std::vector<std::string> names = {"b.jpg", "A.jpg", "a.jpg", "_x", "Z", "[", "a", "ab", "é"};
  std::sort(names.begin(), names.end(), ListingOrderLess);
  // '[' (0x5B) and '_' (0x5F) sort after the folded letters A-Z.
  std::vector<std::string> expected = {"a", "A.jpg", "a.jpg", "ab", "b.jpg", "Z", "[", "_x", "é"};
  EXPECT_EQ(names, expected);
}

TEST(ListDirectory, ReturnsEntriesInOrderWithAttributes) {
  TempDir dir;
  Touch(dir / "photo.JPG");
  Touch(dir / ".hidden.jpg");
  fs::create_directory(dir / "Sub");
  Touch(dir / "locked.bmp");
  chmod((dir / "locked.bmp").c_str(), 0444);
  mkfifo((dir / "pipe").c_str(), 0644);
  symlink(".", (dir / "self").c_str());

  auto entries = ListDirectory(dir.path());
  ASSERT_EQ(entries.size(), 6u);
  std::vector<std::pair<std::string, std::uint32_t>> got;
  for (auto& e : entries) got.emplace_back(e.name, e.attributes);
  std::vector<std::pair<std::string, std::uint32_t>> expected = {
      {".hidden.jpg", kAttrHidden | kAttrArchive},
      {"locked.bmp", kAttrArchive | kAttrReadOnly},
      {"photo.JPG", kAttrArchive},
      {"pipe", kAttrSystem},
      {"self", kAttrDirectory},
      {"Sub", kAttrDirectory},
  };
  EXPECT_EQ(got, expected);
}

TEST(ListDirectory, MissingFolderNamesIt) {
  try {
    ListDirectory("/no/such/folder");
    FAIL();
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("/no/such/folder"), std::string::npos);
  }
}

TEST(Paths, SplitAtTheLastDelimiter) {
  EXPECT_EQ(FolderPart("/pics/beach.JPG"), "/pics/");
  EXPECT_EQ(FileNamePart("/pics/beach.JPG"), "beach.JPG");
  EXPECT_EQ(FolderPart("beach.JPG"), "");
  EXPECT_EQ(ExtensionOf("archive.tar.bmp"), ".bmp");
  EXPECT_EQ(ExtensionOf("/dir.jpg/file"), "");
  EXPECT_EQ(ExtensionOf("picture."), ".");
  EXPECT_EQ(WithoutExtension("/pics/beach.JPG"), "/pics/beach");
  EXPECT_EQ(AddPathDelimiter(""), "/");
  EXPECT_EQ(AddPathDelimiter("/out"), "/out/");
  EXPECT_EQ(AddPathDelimiter("/out/"), "/out/");
  EXPECT_EQ(JoinPath("", "a.jpg"), "/a.jpg");
  EXPECT_EQ(JoinPath("/out/", "a.jpg"), "/out/a.jpg");
  EXPECT_EQ(JoinPath("/pics", "a.jpg"), "/pics/a.jpg");
}

TEST(Paths, MasksMatchLikeWindows) {
  struct Case {
    const char* name;
    const char* mask;
    bool match;
  } cases[] = {
      {"beach.JPG", "*.jpg", true},  {"beach.jpeg", "*.jpg", false}, {"readme", "*.*", true},
      {"a.b.c", "*.*", true},        {"ab.bmp", "?b.BMP", true},     {"abc.bmp", "?b.bmp", false},
      {"beach", "beach.*", true},    {"x", "*", true},               {"", "*", true},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.name << " ~ " << c.mask;
}

TEST(FileErrorText, MapsErrnoToTheAlbumsWords) {
  EXPECT_EQ(FileErrorText(ENOENT), "File not found");
  EXPECT_EQ(FileErrorText(ENOTDIR), "File not found");
  EXPECT_EQ(FileErrorText(ENAMETOOLONG), "Invalid filename");
  EXPECT_EQ(FileErrorText(EMFILE), "Too many open files");
  EXPECT_EQ(FileErrorText(EACCES), "File access denied");
  EXPECT_EQ(FileErrorText(EISDIR), "File access denied");
  EXPECT_EQ(FileErrorText(ENOSPC), "Disk full");
  EXPECT_EQ(FileErrorText(EIO), "I/O error 5");
}

TEST(File, CreateWriteAndReadBack) {
  TempDir dir;
  {
    File out(dir / "a.txt", File::Mode::kCreate);
    out.WriteAll("hello", 5);
    out.Close();
  }
  File in(dir / "a.txt", File::Mode::kRead);
  char buffer[16] = {};
  EXPECT_EQ(in.Read(buffer, sizeof buffer), 5u);
  EXPECT_EQ(std::string(buffer), "hello");
  EXPECT_EQ(in.Size(), 5);
  EXPECT_THROW(File(dir / "missing", File::Mode::kRead), FileError);
  EXPECT_THROW(File(dir.path(), File::Mode::kRead), FileError);
}

TEST(File, FifoIsRefusedInsteadOfWaitingForAWriter) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "pipe.html").c_str(), 0644), 0);
  try {
    File in(dir / "pipe.html", File::Mode::kRead);
    FAIL() << "a FIFO was opened for reading";
  } catch (const FileError& e) {
    EXPECT_STREQ(e.what(), "File access denied");
  }
}

TEST(File, FullDiskReportsDiskFull) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  File out("/dev/full", File::Mode::kCreate);
  try {
    out.WriteAll("x", 1);
    FAIL();
  } catch (const FileError& e) {
    EXPECT_STREQ(e.what(), "Disk full");
  }
}

TEST(ReplaceFileContents, ReplacesWholeAndLeavesNoTemporary) {
  TempDir dir;
  WriteFile(dir / "config.xml", "old");
  ReplaceFileContents(dir / "config.xml", "new contents");
  EXPECT_EQ(ReadFile(dir / "config.xml"), "new contents");
  EXPECT_EQ(ListDirectory(dir.path()).size(), 1u);
  EXPECT_THROW(ReplaceFileContents(dir / "missing/config.xml", "x"), FileError);
}

}  // namespace
}  // namespace corvelle
