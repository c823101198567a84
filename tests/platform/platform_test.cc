/*
 * Exercises the platform layer against real temporary folders. It covers listing order and
 * directory attributes, path splitting and joining, ASCII case folding, wildcard masks, the
 * errno-to-text mapping, the File wrapper, and ReplaceFileContents together with FileHoldsExactly
 * and RegularFileModified. Several ReplaceFileContents tests inspect the folder afterwards through
 * Entries, so a leftover temporary file or a followed link shows up as an unexpected entry. Tests
 * that need a smaller file-size limit, an unprivileged user or a signal run the code in a child
 * process and check its output and exit. The last group forks a writer and sends it SIGTERM while
 * a temporary file exists.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "platform/directory.h"
#include "platform/file.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "platform/termination_signals.h"
#include "support/as_nobody.h"
#include "support/file_size_limit.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;

using test::ReadFile;
using test::TempDir;
using test::Touch;
using test::WriteFile;

// ASCII letters compare case-folded and ties fall back to raw bytes. "A.jpg" and "a.jpg" fold
// equal, and 'A' (0x41) < 'a' (0x61) puts "A.jpg" first. "a" sorts before both as their folded
// prefix, and "é" comes last because its first byte is at least 0x80.
TEST(ListingOrder, FoldsAsciiLettersAndBreaksTiesByBytes) {
  std::vector<std::string> names = {"b.jpg", "A.jpg", "a.jpg", "_x", "Z", "[", "a", "ab", "é"};
  std::sort(names.begin(), names.end(), ListingOrderLess);
  // '[' (0x5B) and '_' (0x5F) sort after the folded letters A-Z.
  std::vector<std::string> expected = {"a", "A.jpg", "a.jpg", "ab", "b.jpg", "Z", "[", "_x", "é"};
  EXPECT_EQ(names, expected);
}

// Exactly the six created entries must come back, with no "." or "..". ".hidden.jpg" leads because
// '.' (0x2E) sorts below letters, and "self" precedes "Sub" because folded 'e' < 'u'. The FIFO is
// reported as system, and the link to "." as a directory.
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

// The error text must carry the path that failed.
TEST(ListDirectory, MissingFolderNamesIt) {
  try {
    ListDirectory("/no/such/folder");
    FAIL();
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("/no/such/folder"), std::string::npos);
  }
}

// FolderPart keeps the trailing delimiter. ExtensionOf looks only at the final name, so
// "/dir.jpg/file" has none, and a trailing dot alone gives ".". An empty folder gains "/".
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
}

// A delimiter is added only when the folder is non-empty and does not already end in one. Wildcard
// characters in the name pass through unchanged.
TEST(Paths, JoinPutsOneDelimiterBetweenFolderAndName) {
  struct Case {
    const char* folder;
    const char* name;
    const char* path;
  } cases[] = {
      {"/pics", "beach.JPG", "/pics/beach.JPG"},
      {"/pics/", "beach.JPG", "/pics/beach.JPG"},
      {"/", "beach.JPG", "/beach.JPG"},
      {"", "beach.JPG", "beach.JPG"},  // the current directory
      {"pics/2024", "x*?.bmp", "pics/2024/x*?.bmp"},
  };
  for (const auto& c : cases) EXPECT_EQ(JoinPath(c.folder, c.name), c.path) << c.folder;
}

// Only a to z change, so multibyte UTF-8 letters stay as they are, and "ä" never matches "Ä".
TEST(Paths, UpperCaseTouchesAsciiLettersOnly) {
  EXPECT_EQ(AsciiUpper("beach.jpeg"), "BEACH.JPEG");
  EXPECT_EQ(AsciiUpper("Grüße_ä-1.Bmp"), "GRüßE_ä-1.BMP");
  EXPECT_TRUE(SameTextAscii("Lanczos3", "LANCZOS3"));
  EXPECT_FALSE(SameTextAscii("ä", "Ä"));
  EXPECT_FALSE(SameTextAscii("jpg", "jpeg"));
}

// Matching ignores ASCII case, and "*.*" and "beach.*" also match names without a dot. '?' takes
// exactly one character, so "abc.bmp" fails "?b.bmp", and "*" matches even the empty name.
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

// Several errno values share one text. A code with no text of its own, such as EIO, falls back to
// "I/O error " followed by its number.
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

// The buffer is zero-filled so the five bytes read form a C string; opening a missing file or a
// directory for reading must throw FileError.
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

// Opening a FIFO for reading normally blocks until a writer appears; File must refuse it instead,
// with the access-denied text.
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

// Every write to /dev/full fails with ENOSPC; the test is skipped where that device cannot be
// written.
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

// A single entry afterwards proves no temporary file was left beside the target; a missing parent
// folder must throw.
TEST(ReplaceFileContents, ReplacesWholeAndLeavesNoTemporary) {
  TempDir dir;
  WriteFile(dir / "config.xml", "old");
  ReplaceFileContents(dir / "config.xml", "new contents");
  EXPECT_EQ(ReadFile(dir / "config.xml"), "new contents");
  EXPECT_EQ(ListDirectory(dir.path()).size(), 1u);
  EXPECT_THROW(ReplaceFileContents(dir / "missing/config.xml", "x"), FileError);
}

// Every entry of `folder` with what it is: a link with its target, a file
// with its bytes, a folder as "folder".
std::map<std::string, std::string> Entries(const std::string& folder) {
  // is_symlink is tested first because the other checks follow links, which would report a link to
  // a folder as "folder" or read its target's bytes.
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename();
    if (entry.is_symlink())
      entries[name] = "link to " + fs::read_symlink(entry.path()).string();
    else if (entry.is_directory())
      entries[name] = "folder";
    else
      entries[name] = ReadFile(entry.path());
  }
  return entries;
}

TEST(ReplaceFileContents, ReplacesALinkAndLeavesItsTargetAlone) {
  TempDir dir;
  fs::create_directory(dir / "out");
  WriteFile(dir / "secret", "precious");
  symlink((dir / "secret").c_str(), (dir / "out/page.html").c_str());
  symlink("missing", (dir / "out/dangling.html").c_str());
  // Under both settings, each link is replaced by a regular file holding the new text, and the
  // target "secret" keeps its bytes.
  for (bool keep_read_only : {false, true}) {
    ReplaceFileContents(dir / "out/page.html", "page", {.keep_read_only = keep_read_only});
    ReplaceFileContents(dir / "out/dangling.html", "other", {.keep_read_only = keep_read_only});
    EXPECT_EQ(ReadFile(dir / "secret"), "precious");
    EXPECT_EQ(Entries(dir / "out"),
              (std::map<std::string, std::string>{{"dangling.html", "other"},
                                                  {"page.html", "page"}}));
    EXPECT_FALSE(fs::is_symlink(dir / "out/page.html"));
  }
  // Replacing the dangling link must not create the file it pointed to.
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

// The replacement must keep the old file's 0640 mode, here with flushing off.
TEST(ReplaceFileContents, KeepsThePermissionsOfTheFileItReplaces) {
  TempDir dir;
  WriteFile(dir / "page.html", "old");
  chmod((dir / "page.html").c_str(), 0640);
  ReplaceFileContents(dir / "page.html", "new", {.flush = false});
  struct stat st;
  ASSERT_EQ(stat((dir / "page.html").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadFile(dir / "page.html"), "new");
}

// As the unprivileged owner of the folder: a file without write permission
// is refused only when asked to, as opening it for writing would refuse it;
// a link to such a file is replaced.
TEST(ReplaceFileContents, KeepsAReadOnlyFileWhenAskedTo) {
  TempDir dir;
  WriteFile(dir / "locked.html", "old");
  chmod((dir / "locked.html").c_str(), 0444);
  symlink("locked.html", (dir / "link.html").c_str());
  // The folder gets mode 0755 so that, run as root, handing it and both entries to nobody makes
  // the child the owner; lchown changes the link itself, not its target.
  chmod(dir.path().c_str(), 0755);
  if (geteuid() == 0) {
    for (const char* name : {"", "/locked.html", "/link.html"})
      ASSERT_EQ(lchown((dir.path() + name).c_str(), test::kNobody, test::kNobody), 0);
  }
  const test::ChildResult child = test::OutputAsNobody([&] {
    std::string outcome = test::ErrorOf([&] {
      ReplaceFileContents(dir / "locked.html", "new", {.keep_read_only = true});
    });
    outcome += "|" + test::ErrorOf([&] {
      ReplaceFileContents(dir / "link.html", "link", {.keep_read_only = true});
    });
    return outcome;
  });
  EXPECT_EQ(child.exit_code, 0);
  // The read-only file is refused, while the link to it is replaced even though its target cannot
  // be written.
  EXPECT_EQ(child.output, "File access denied|(no error)");
  EXPECT_EQ(Entries(dir.path()),
            (std::map<std::string, std::string>{{"link.html", "link"}, {"locked.html", "old"}}));
  // Without keep_read_only, the same read-only file is replaced.
  ReplaceFileContents(dir / "locked.html", "new");
  EXPECT_EQ(ReadFile(dir / "locked.html"), "new");
}

// A child limited to 4096-byte files tries to write 64 KiB, under both flush settings. It must
// report the EFBIG text and end by exiting, leaving only the old "page.html".
TEST(ReplaceFileContents, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
  TempDir dir;
  WriteFile(dir / "page.html", "old");
  const std::string big(64 * 1024, 'x');
  for (bool flush : {true, false}) {
    const test::LimitedChildResult child = test::OutputWithFileSizeLimit(4096, [&] {
      return test::ErrorOf([&] { ReplaceFileContents(dir / "page.html", big, {.flush = flush}); });
    });
    EXPECT_TRUE(child.exited);
    EXPECT_EQ(child.output, FileErrorText(EFBIG));
    EXPECT_EQ(Entries(dir.path()), (std::map<std::string, std::string>{{"page.html", "old"}}));
  }
}

// A folder at the target name is refused with access-denied, and its contents stay.
TEST(ReplaceFileContents, AFolderAtTheNameStays) {
  TempDir dir;
  fs::create_directories(dir / "index.html/inside");
  try {
    ReplaceFileContents(dir / "index.html", "page");
    FAIL() << "a folder was replaced";
  } catch (const FileError& e) {
    EXPECT_STREQ(e.what(), "File access denied");
  }
  EXPECT_TRUE(fs::is_directory(dir / "index.html/inside"));
  EXPECT_EQ(Entries(dir.path()), (std::map<std::string, std::string>{{"index.html", "folder"}}));
}

// Only a regular file can match: the link to identical bytes, the FIFO against empty text, and a
// missing file all give false. The last check uses an equal-length text that differs only in its
// final byte.
TEST(FileHoldsExactly, ComparesTheBytesOfARegularFileOnly) {
  TempDir dir;
  WriteFile(dir / "page.html", "abc");
  symlink("page.html", (dir / "link.html").c_str());
  mkfifo((dir / "pipe.html").c_str(), 0644);
  EXPECT_TRUE(FileHoldsExactly(dir / "page.html", "abc"));
  EXPECT_FALSE(FileHoldsExactly(dir / "page.html", "abd"));
  EXPECT_FALSE(FileHoldsExactly(dir / "page.html", "ab"));
  EXPECT_FALSE(FileHoldsExactly(dir / "page.html", "abcd"));
  EXPECT_FALSE(FileHoldsExactly(dir / "link.html", "abc"));
  EXPECT_FALSE(FileHoldsExactly(dir / "pipe.html", ""));
  EXPECT_FALSE(FileHoldsExactly(dir / "missing.html", ""));
  const std::string big(200000, 'q');
  WriteFile(dir / "big.html", big);
  EXPECT_TRUE(FileHoldsExactly(dir / "big.html", big));
  EXPECT_FALSE(FileHoldsExactly(dir / "big.html", big.substr(1) + "r"));
}

TEST(RegularFileModified, TellsLinksFromFiles) {
  TempDir dir;
  WriteFile(dir / "a.jpg", "x");
  const struct timespec times[2] = {{1000, 5}, {2000, 7}};
  // Sets access to 1000 s + 5 ns and modification to 2000 s + 7 ns, so the result in nanoseconds
  // is 2000 × 10^9 + 7.
  ASSERT_EQ(utimensat(AT_FDCWD, (dir / "a.jpg").c_str(), times, 0), 0);
  symlink("a.jpg", (dir / "link.jpg").c_str());
  // The second argument decides whether a link is followed; without it a link gives nullopt, as do
  // a folder and a missing path.
  EXPECT_EQ(RegularFileModified(dir / "a.jpg", false), 2000'000'000'007);
  EXPECT_EQ(RegularFileModified(dir / "link.jpg", true), 2000'000'000'007);
  EXPECT_EQ(RegularFileModified(dir / "link.jpg", false), std::nullopt);
  EXPECT_EQ(RegularFileModified(dir.path(), true), std::nullopt);
  EXPECT_EQ(RegularFileModified(dir / "missing", true), std::nullopt);
}

}  // namespace
}  // namespace corvelle

namespace corvelle {
namespace {

// SIGTERM while a file is being replaced: the temporary file goes before
// the process ends as the signal ends it. The write is made long enough to
// be caught in flight, and longer on each try in case it was not.
TEST(TemporaryFiles, ATerminationSignalRemovesTheFilesBeingWritten) {
  // Tries 64, 128, 256, 512 and 1024 MiB, stopping at the first try where a temporary file is
  // seen.
  for (std::size_t megabytes = 64; megabytes <= 1024; megabytes *= 2) {
    test::TempDir dir;
    const pid_t child = fork();
    if (child == 0) {
      RemoveTemporaryFilesOnTermination();
      const std::string bytes(megabytes << 20, 'x');
      try {
        ReplaceFileContents(dir / "big", bytes);
      } catch (...) {
      }
      // _exit ends the child without unwinding, so its copy of dir is not removed and the test
      // framework does not carry on in the child.
      _exit(0);
    }
    ASSERT_GT(child, 0);
    bool caught = false;
    // Polls up to 20000 times with 200 µs sleeps. SIGTERM is sent as soon as a temporary name
    // appears, and the loop breaks early if the child has already finished.
    for (int wait = 0; wait < 20000 && !caught; ++wait) {
      for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        caught = caught || IsTemporaryFileName(entry.path().filename().string());
      if (caught) kill(child, SIGTERM);
      if (!caught) usleep(200);
      if (!caught && waitpid(child, nullptr, WNOHANG) == child) break;
    }
    if (!caught) continue;  // the file was whole before it was seen: longer
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child must end by SIGTERM, not by exiting, and the empty folder shows that both the
    // temporary file and the target are absent.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    return;
  }
  FAIL() << "no temporary file was ever seen in flight";
}

// A name counts only with a leading dot, a non-empty name part and the ".corvelle-tmp" suffix;
// each of the three rejected names lacks one of these.
TEST(TemporaryFiles, NamesAreKnownByTheirPattern) {
  EXPECT_TRUE(IsTemporaryFileName(".index.html.0123abcd.corvelle-tmp"));
  EXPECT_FALSE(IsTemporaryFileName(".index.html.0123abcd.tmp"));
  EXPECT_FALSE(IsTemporaryFileName("index.html.0123abcd.corvelle-tmp"));
  EXPECT_FALSE(IsTemporaryFileName("..0123abcd.corvelle-tmp"));
}

}  // namespace
}  // namespace corvelle
