// The progress line and the closing line: their texts, the line printer's
// overprinting and eliding, and what a person at a terminal sees of a run
// (a pseudo-terminal), against what a pipe gets.
#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/line_printer.h"
#include "cli/run_report.h"
#include "support/files.h"
#include "support/run_cli.h"
#include "support/temp_dir.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;
using test::CliResult;

TEST(LinePrinter, ElidesInTheMiddleByCharacters) {
  struct Case {
    std::string text;
    int width;
    std::string expected;
  };
  const Case cases[] = {
      {"abcdef", 6, "abcdef"},
      {"abcdefghij", 7, "ab...ij"},
      {"abcdefghij", 8, "abc...ij"},
      {"abcdefghij", 3, "..."},
      {"abcdefghij", 2, ".."},
      {"abcdefghij", 0, ""},
      // Two-byte characters count once and are never cut in two.
      {"\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC", 5, "\xC3\xA4...\xC3\xBC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " in " + std::to_string(c.width));
    EXPECT_EQ(ElideMiddle(c.text, c.width), c.expected);
  }
}

TEST(LinePrinter, CountsTerminalColumns) {
  struct Case {
    const char* text;
    int columns;
  };
  const Case cases[] = {
      {"", 0},
      {"Holidays 2019", 13},
      // Wide East Asian characters, fullwidth forms and emoji take two.
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 6},  // 日本語
      {"\xED\x95\x9C\xEA\xB5\xAD", 4},              // 한국
      {"\xEF\xBC\xA1\xE3\x80\x80", 4},              // fullwidth A, ideographic space
      {"\xF0\x9F\x98\x80 \xF0\x9F\x8C\x8A", 5},     // 😀 🌊
      {"\xF0\xA0\x80\x8B", 2},                      // U+2000B, a supplementary ideograph
      // Halfwidth katakana and accented Latin take one.
      {"\xEF\xBD\xB6\xEF\xBE\x85", 2},  // ｶﾅ
      {"\xC3\xA9t\xC3\xA9", 3},         // été
      // Combining marks and zero-width characters take none.
      {"e\xCC\x81te\xCC\x81", 3},         // e + U+0301 ...
      {"\xE3\x81\x8B\xE3\x82\x99", 2},    // か + combining voiced mark
      {"a\xE2\x80\x8D!\xEF\xB8\x8F", 2},  // ZWJ, variation selector
      {"\xE1\x84\x80\xE1\x85\xA1", 2},    // Hangul jamo L + V
      // An invalid byte is shown as '?': one column each.
      {"a\xFF!", 3},
      {"\xE6\x97", 2},
      {"\xC0\xAF", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TerminalColumns(c.text), c.columns);
  }
}

// Elision counts columns and cuts only between characters: a wide character
// that does not fit the head leaves its column to the tail, and a combining
// mark stays with its letter.
TEST(LinePrinter, ElidesWideAndCombiningTextAtCharacterBoundaries) {
  // 日本語の写真フォルダ: ten characters, twenty columns.
  const std::string japanese =
      "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE5\x86\x99"
      "\xE7\x9C\x9F\xE3\x83\x95\xE3\x82\xA9\xE3\x83\xAB\xE3\x83\x80";
  const std::string e_acute = "e\xCC\x81";
  const std::string five_e_acute = e_acute + e_acute + e_acute + e_acute + e_acute;
  struct Case {
    std::string text;
    int width;
    std::string expected;
  };
  const Case cases[] = {
      {japanese, 20, japanese},
      {japanese, 9, "\xE6\x97\xA5...\xE3\x83\xAB\xE3\x83\x80"},   // 日...ルダ
      {japanese, 10, "\xE6\x97\xA5\xE6\x9C\xAC...\xE3\x83\x80"},  // 日本...ダ
      {japanese, 4, "..."},
      {"ab\xE6\x97\xA5\xE6\x9C\xACxy", 6, "ab...y"},
      {five_e_acute, 5, five_e_acute},
      {five_e_acute, 4, e_acute + "..."},
      {five_e_acute, 3, "..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " in " + std::to_string(c.width));
    const std::string elided = ElideMiddle(c.text, c.width);
    EXPECT_EQ(elided, c.expected);
    EXPECT_LE(TerminalColumns(elided), c.width);
  }
}

// A file name cannot steer the terminal: controls and broken UTF-8 show as
// '?', ordinary UTF-8 stays.
TEST(LinePrinter, MakesFileNamesPrintable) {
  EXPECT_EQ(PrintableText("Trip \xC3\xA9t\xC3\xA9"), "Trip \xC3\xA9t\xC3\xA9");
  EXPECT_EQ(PrintableText("a\x1b]0;title\x07z"), "a?]0;title?z");
  EXPECT_EQ(PrintableText("line\nfeed\rtab\t\x7f"), "line?feed?tab??");
  EXPECT_EQ(PrintableText("csi \xC2\x9B" "31m"), "csi ?31m");
  EXPECT_EQ(PrintableText("bad \xFF\xC3 end \xE2\x82"), "bad ?? end ??");
  EXPECT_EQ(PrintableText("overlong \xC0\xAF"), "overlong ??");
}

TEST(LinePrinter, OverprintsOneLineAndClearsIt) {
  std::ostringstream out;
  {
    LinePrinter printer(out, 12);
    EXPECT_TRUE(printer.active());
    printer.Print("short");
    printer.Print("a line far too long\nfor it");
    EXPECT_EQ(out.str(), "\rshort\x1b[K\ra li...r it\x1b[K");
    out.str("");
    // The tail gives way first; the head only once the tail is "...".
    printer.Print("[1/9] ", "/home/me/Pictures");
    printer.Print("[1/9] 0.5/s, 1:00 left ", "/home");
    EXPECT_EQ(out.str(), "\r[1/9] /...s\x1b[K\r[1/9... ...\x1b[K");
    out.str("");
    printer.Clear();
    printer.Clear();  // nothing shown: nothing to clear
    EXPECT_EQ(out.str(), "\r\x1b[K");
    out.str("");
    printer.Print("again");
  }
  EXPECT_EQ(out.str(), "\ragain\x1b[K\r\x1b[K");  // the line goes with the printer

  LinePrinter silent;
  EXPECT_FALSE(silent.active());
  silent.Print("nothing");
}

TEST(RunReport, Texts) {
  EXPECT_EQ(ProgressCounts(0, 10, 0.0), "[0/10 pictures]");
  // No rate in the first half second.
  EXPECT_EQ(ProgressCounts(3, 10, 0.4), "[3/10 pictures]");
  EXPECT_EQ(ProgressCounts(5, 10, 2.0), "[5/10 pictures] 2.5/s, 0:02 left");
  EXPECT_EQ(ProgressCounts(1, 7201, 1.0), "[1/7201 pictures] 1.0/s, 2:00:00 left");
  // The tree grew since it was counted.
  EXPECT_EQ(ProgressCounts(12, 10, 0.0), "[12/12 pictures]");

  EXPECT_EQ(SummaryLine(3, 12, 9, 1, 0.44), "3 folders, 12 pages, 9 thumbnails, 1 skipped in 0.4 s");
  EXPECT_EQ(SummaryLine(1, 1, 1, 0, 12.06), "1 folder, 1 page, 1 thumbnail, 0 skipped in 12.1 s");
  EXPECT_EQ(SummaryLine(-1, 0, 0, 2, 0.0), "0 thumbnails, 2 skipped in 0.0 s");
}

// The progress segments of what a terminal got: the texts between a
// carriage return and an erase to the end of the line.
std::vector<std::string> ProgressLines(const std::string& screen) {
  std::vector<std::string> lines;
  for (std::size_t at = screen.find('\r'); at != std::string::npos; at = screen.find('\r', at + 1)) {
    const std::size_t end = screen.find("\x1b[K", at);
    if (end == std::string::npos) break;
    if (end > at + 1) lines.push_back(screen.substr(at + 1, end - at - 1));
  }
  return lines;
}

class ProgressOnTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder name far wider than the terminal.
    folder_ = "Holidays at the seaside with the whole family and the dog, summer of 2019";
    fs::create_directories(dir_ / ("root/" + folder_));
    const std::string photo = test::ReadFile(std::string(CORVELLE_SOURCE_DIR) +
                                             "/examples/photos/Harbour.jpg");
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
      test::WriteFile(dir_ / ("root/" + std::string(name)), photo);
      test::WriteFile(dir_ / ("root/" + folder_ + "/" + name), photo);
    }
    test::WriteFile(dir_ / "root/broken.jpg", "no picture");
  }

  std::vector<std::string> AlbumArgs() const { return {"album", dir_ / "root"}; }
  std::vector<std::string> ThumbsArgs() const { return {"thumbs", dir_ / "root/*.jpg"}; }

  test::TempDir dir_;
  std::string folder_;
};

TEST_F(ProgressOnTerminal, ShowsOneElidedLineThenTheSummaryAndDone) {
  constexpr int kColumns = 60;
  for (const auto& args : {AlbumArgs(), ThumbsArgs()}) {
    SCOPED_TRACE(args[0]);
    const CliResult run = test::RunCliOnTerminal(args, kColumns);
    ASSERT_EQ(run.exit_code, 0) << run.out;
    const std::vector<std::string> lines = ProgressLines(run.out);
    ASSERT_FALSE(lines.empty()) << run.out;
    bool counted = false;
    for (const std::string& line : lines) {
      EXPECT_LT(line.size(), static_cast<std::size_t>(kColumns)) << line;
      EXPECT_EQ(line.find('\n'), std::string::npos);
      if (line.find(args[0] == "album" ? "/7 pictures]" : "/4 pictures]") != std::string::npos)
        counted = true;
    }
    EXPECT_TRUE(counted) << run.out;
    if (args[0] == "album") {
      // The long folder's line is cut in its middle.
      EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("...") != std::string::npos && line.ends_with("2019");
      })) << run.out;
    }
    // The line is erased before the warnings and the closing lines, and
    // "Done" is the last line on the terminal.
    const std::string after = run.out.substr(run.out.rfind("\r\x1b[K") + 4);
    EXPECT_EQ(after.find("\x1b"), std::string::npos) << after;
    EXPECT_EQ(after.rfind("corvelle-cli: warning: skipped", 0), 0u) << after;
    EXPECT_TRUE(test::WithoutSeconds(after).ends_with(
        args[0] == "album" ? "\r\n2 folders, 9 pages, 6 thumbnails, 1 skipped in T s\r\nDone\r\n"
                           : "\r\n3 thumbnails, 1 skipped in T s\r\nDone\r\n"))
        << after;
  }
}

// The columns of a progress segment made of ASCII and three-byte UTF-8
// characters, each of which here is a wide Japanese one; -1 for anything
// else, such as a character cut in two.
int AsciiAndJapaneseColumns(const std::string& line) {
  int columns = 0;
  for (std::size_t i = 0; i < line.size();) {
    const auto lead = static_cast<unsigned char>(line[i]);
    if (lead >= 0x20 && lead < 0x7F) {
      columns += 1;
      i += 1;
    } else if (lead >= 0xE3 && lead <= 0xE9 && i + 2 < line.size() &&
               (line[i + 1] & 0xC0) == 0x80 && (line[i + 2] & 0xC0) == 0x80) {
      columns += 2;
      i += 3;
    } else {
      return -1;
    }
  }
  return columns;
}

// A folder named in Japanese, far wider than a 50-column terminal: the
// progress stays one line, each update drawn over the last from the line's
// start, never wider than the terminal and never cutting a character.
TEST(ProgressOnNarrowTerminal, WideFolderNameStaysOneLine) {
  constexpr int kColumns = 50;
  // 北海道の夏休みの写真と家族旅行の思い出、二千十九年八月
  const std::string folder =
      "\xE5\x8C\x97\xE6\xB5\xB7\xE9\x81\x93\xE3\x81\xAE\xE5\xA4\x8F\xE4\xBC\x91"
      "\xE3\x81\xBF\xE3\x81\xAE\xE5\x86\x99\xE7\x9C\x9F\xE3\x81\xA8\xE5\xAE\xB6"
      "\xE6\x97\x8F\xE6\x97\x85\xE8\xA1\x8C\xE3\x81\xAE\xE6\x80\x9D\xE3\x81\x84"
      "\xE5\x87\xBA\xE3\x80\x81\xE4\xBA\x8C\xE5\x8D\x83\xE5\x8D\x81\xE4\xB9\x9D"
      "\xE5\xB9\xB4\xE5\x85\xAB\xE6\x9C\x88";
  test::TempDir dir;
  fs::create_directories(dir / ("root/" + folder));
  const std::string photo =
      test::ReadFile(std::string(CORVELLE_SOURCE_DIR) + "/examples/photos/Harbour.jpg");
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
    test::WriteFile(dir / ("root/" + folder + "/" + name), photo);

  const CliResult run = test::RunCliOnTerminal({"album", dir / "root"}, kColumns);
  ASSERT_EQ(run.exit_code, 0) << run.out;
  const std::string drawn = run.out.substr(0, run.out.rfind("\r\x1b[K"));
  EXPECT_EQ(drawn.find('\n'), std::string::npos) << drawn;
  // Every update: a carriage return, the line, an erase to its end.
  for (std::size_t at = 0; at < drawn.size();) {
    const std::size_t end = drawn.find("\x1b[K", at);
    ASSERT_NE(end, std::string::npos) << drawn.substr(at);
    EXPECT_EQ(drawn[at], '\r') << drawn.substr(at);
    at = end + 3;
  }
  const std::vector<std::string> lines = ProgressLines(run.out);
  ASSERT_FALSE(lines.empty()) << run.out;
  bool folder_shown = false;
  for (const std::string& line : lines) {
    const int columns = AsciiAndJapaneseColumns(line);
    EXPECT_GE(columns, 0) << line;
    EXPECT_LT(columns, kColumns) << line;
    // The folder's end (八月) after an ellipsis.
    if (line.find("...") != std::string::npos && line.ends_with("\xE5\x85\xAB\xE6\x9C\x88"))
      folder_shown = true;
  }
  EXPECT_TRUE(folder_shown) << run.out;
}

TEST_F(ProgressOnTerminal, QuietOrAPipeGetsNoProgressLine) {
  for (const auto& args : {AlbumArgs(), ThumbsArgs()}) {
    SCOPED_TRACE(args[0]);
    for (const char* quiet : {"--quiet", "-q"}) {
      std::vector<std::string> quiet_args = args;
      quiet_args.push_back(quiet);
      const CliResult run = test::RunCliOnTerminal(quiet_args, 80);
      EXPECT_EQ(run.exit_code, 0) << run.out;
      EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
      EXPECT_EQ(run.out.find("pictures]"), std::string::npos) << run.out;
      EXPECT_TRUE(run.out.ends_with(" s\r\nDone\r\n")) << run.out;
    }
    const CliResult piped = test::RunCli(args);
    EXPECT_EQ(piped.exit_code, 0) << piped.err;
    EXPECT_EQ(piped.err.find('\x1b'), std::string::npos) << piped.err;
    EXPECT_EQ(piped.err.find("pictures]"), std::string::npos) << piped.err;
    EXPECT_EQ(std::count(piped.err.begin(), piped.err.end(), '\n'), 1) << piped.err;
    EXPECT_EQ(std::count(piped.out.begin(), piped.out.end(), '\n'), 2) << piped.out;
  }
}

// --jobs takes 1 to 1024; other values are wrong usage.
TEST_F(ProgressOnTerminal, JobsMustBeAPositiveNumber) {
  for (const char* jobs : {"0", "-1", "x", "1025"}) {
    SCOPED_TRACE(jobs);
    std::vector<std::string> args = AlbumArgs();
    args.insert(args.end(), {"--jobs", jobs});
    const CliResult run = test::RunCli(args);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.err.find("--jobs"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir_ / "root/index.html"));
  }
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    std::vector<std::string> args = ThumbsArgs();
    args.insert(args.end(), {"-j", jobs});
    EXPECT_EQ(test::RunCli(args).exit_code, 0);
  }
}

}  // namespace
}  // namespace corvelle
