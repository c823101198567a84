// The numbers of corvelle-cli's options, read by the rule of the window's
// fields, and the options that album and thumbs share.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/integer_text_cases.h"
#include "support/files.h"
#include "support/pictures.h"
#include "support/run_cli.h"
#include "support/temp_dir.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;
using test::CliResult;
using test::RunCli;

const std::string kAlbumRule =
    "corvelle-cli: Width, height and columns values must be positive integer numbers.\n";
const std::string kSizesRule =
    "corvelle-cli: Width and height values must be positive integer numbers.\n";

// Why a size text of the table is refused.
std::string Why(const test::IntegerTextCase& c) {
  if (!c.value) {
    // Whole numbers beyond 32 bits are refused as too large (or too small).
    const std::string text = c.text;
    if (text == "-2147483649") return "below 1";
    if (text == "2147483648" || text == "$80000000" || text == "$FFFFFFFF" ||
        text == "99999999999999999999999")
      return "above 2147483647";
    return "not a whole number";
  }
  return *c.value < 1 ? "below 1" : "above 2147483647";
}

class NumberOptionsTest : public ::testing::Test {
 protected:
  NumberOptionsTest() { fs::create_directory(PathOf("album")); }

  std::string PathOf(const std::string& name) const { return dir_ / name; }

  test::TempDir dir_;
};

// Every text of the table is read as the window reads it, by each command
// and each of its size options: those with a value above 0 are taken, the
// others refused by name, with nothing done.
TEST_F(NumberOptionsTest, SizesFollowTheWindowsRuleInEveryCommand) {
  struct Command {
    std::vector<std::string> options;  // the size options, taken in turn
    int accepted_status;               // what a run with a taken number ends with
    std::string rule;
  };
  const Command album = {{"--width", "--height", "--columns"}, 0, kAlbumRule};
  const Command thumbs = {{"--width", "--height"}, 0, kSizesRule};
  // The picture is missing, so a taken size ends in a failed read.
  const Command resize = {{"--width", "--height"}, 1, kSizesRule};
  int turn = 0;
  for (const test::IntegerTextCase& c : test::kIntegerTextCases) {
    const bool taken = c.value && *c.value > 0;
    for (const Command* command : {&album, &thumbs, &resize}) {
      const std::string& option = command->options[turn++ % command->options.size()];
      // "--width=TEXT" keeps a text such as "-" or "--5" the option's.
      const std::string given = option + "=" + c.text;
      std::vector<std::string> args;
      if (command == &album) {
        args = {"album", "--skip-thumbs", PathOf("album"), given};
      } else if (command == &thumbs) {
        args = {"thumbs", given, PathOf("none/*.bmp")};
      } else {
        args = {"resize", given, option == "--width" ? "--height=1" : "--width=1",
                PathOf("missing.bmp"), PathOf("out.bmp")};
      }
      SCOPED_TRACE(testing::PrintToString(args));
      const CliResult run = RunCli(args);
      if (taken) {
        EXPECT_EQ(run.exit_code, command->accepted_status) << run.err;
      } else {
        EXPECT_EQ(run.exit_code, 2);
        // A tab is written out, as every control character.
        std::string shown = c.text;
        if (shown.starts_with('\t')) shown.replace(0, 1, "\\x09");
        EXPECT_EQ(run.err,
                  command->rule + "Refused: " + option + " \"" + shown + "\" (" + Why(c) + ")\n");
        EXPECT_EQ(run.out, "");
      }
    }
  }
}

TEST_F(NumberOptionsTest, ThumbsTakesHexadecimalSizesAsTheAlbumDoes) {
  test::WritePicture(PathOf("photo.bmp"), 200, 100, ImageFormat::kRgb24);
  const CliResult run =
      RunCli({"thumbs", "--width", "$3C", "--height", " 0x1E", PathOf("photo.bmp")});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const CliResult info = RunCli({"info", PathOf("photo_thumb.bmp")});
  EXPECT_NE(info.out.find(": 60x30 "), std::string::npos) << info.out;

  test::WritePicture(PathOf("album/photo.bmp"), 200, 100, ImageFormat::kRgb24);
  ASSERT_EQ(RunCli({"album", PathOf("album"), "--width", "$3C", "--height", " 0x1E"}).exit_code, 0);
  const CliResult album_info = RunCli({"info", PathOf("album/photo_thumb.bmp")});
  EXPECT_NE(album_info.out.find(": 60x30 "), std::string::npos) << album_info.out;
}

// Each refusal names every wrong number with its option and text, after a
// line that says what the option takes; nothing is written.
TEST_F(NumberOptionsTest, RefusalsNameTheOptionsAndTheirTexts) {
  const std::string album = PathOf("album");
  const std::string masks = PathOf("album/*.bmp");
  const std::string jobs_rule = "corvelle-cli: --jobs takes a whole number from 1 to 1024.\n";
  const std::string pixels_rule = "corvelle-cli: --max-pixels takes a whole number from 1.\n";
  const std::string pixels_rule_to_the_end =
      "corvelle-cli: --max-pixels takes a whole number from 1 to 9223372036854775807.\n";
  // Each command line with what it prints.
  std::vector<std::pair<std::vector<std::string>, std::string>> refusals = {
      {{"album", album, "--width", "0", "--height", "60 ", "--columns", "x"},
       kAlbumRule + "Refused: --width \"0\" (below 1), --height \"60 \" (not a whole number), "
                    "--columns \"x\" (not a whole number)\n"},
      {{"thumbs", "--width", "0", "--height", "-$3C", masks},
       kSizesRule + "Refused: --width \"0\" (below 1), --height \"-$3C\" (below 1)\n"},
      {{"thumbs", "--height=", masks},
       kSizesRule + "Refused: --height \"\" (not a whole number)\n"},
      {{"resize", "--width", "1.5", "--height", "0", "a.bmp", "b.bmp"},
       kSizesRule + "Refused: --width \"1.5\" (not a whole number), --height \"0\" (below 1)\n"},
      // A control character in a refused text is written out.
      {{"thumbs", "--width", "\x1b[2J", masks},
       kSizesRule + "Refused: --width \"\\x1b[2J\" (not a whole number)\n"},
  };
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"album", album}, std::vector<std::string>{"thumbs", masks}}) {
    const std::pair<const char*, const char*> jobs_cases[] = {{"0", "below 1"},
                                                              {"1025", "above 1024"},
                                                              {"2x", "not a whole number"},
                                                              {"2 ", "not a whole number"},
                                                              {"abc", "not a whole number"}};
    for (const auto& [jobs, why] : jobs_cases) {
      std::vector<std::string> args = command;
      args.insert(args.end(), {"-j", jobs});
      refusals.emplace_back(args, jobs_rule + "Refused: --jobs \"" + jobs + "\" (" + why + ")\n");
    }
    const std::pair<const char*, const char*> limit_cases[] = {{"0", "below 1"},
                                                               {"-1", "below 1"},
                                                               {"1e3", "not a whole number"},
                                                               {"10MP", "not a whole number"}};
    for (const auto& [limit, why] : limit_cases) {
      std::vector<std::string> args = command;
      args.insert(args.end(), {"--max-pixels", limit});
      refusals.emplace_back(
          args, pixels_rule + "Refused: --max-pixels \"" + limit + "\" (" + why + ")\n");
    }
    // Only a number above the largest 64-bit one has the bound spelt out.
    std::vector<std::string> args = command;
    args.insert(args.end(), {"--max-pixels", "9223372036854775808"});
    refusals.emplace_back(args, pixels_rule_to_the_end +
                                    "Refused: --max-pixels \"9223372036854775808\" (above "
                                    "9223372036854775807)\n");
  }
  for (const auto& [args, err] : refusals) {
    SCOPED_TRACE(testing::PrintToString(args));
    const CliResult run = RunCli(args);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err, err);
    EXPECT_EQ(run.out, "");
  }
  EXPECT_FALSE(fs::exists(PathOf("album/index.html")));
}

// --jobs and --max-pixels read their numbers by the same rule.
TEST_F(NumberOptionsTest, RunNumbersFollowTheSameRule) {
  test::WritePicture(PathOf("album/photo.bmp"), 40, 30, ImageFormat::kRgb24);
  for (const char* command : {"album", "thumbs"}) {
    SCOPED_TRACE(command);
    const std::string where =
        command == std::string("album") ? PathOf("album") : PathOf("album/*.bmp");
    CliResult run = RunCli({command, "-j", "$2", "--max-pixels", " 0x4B0", where});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // 0x4AF is one pixel short of the picture's 1200.
    run = RunCli({command, "--jobs", "+010", "--max-pixels=0x4AF", where});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.err.find("Picture too large (40 \u00D7 30)"), std::string::npos) << run.err;
  }
}

// The options that album and thumbs share: taken by both, and described by
// the same help line in both.
TEST(RunOptions, AlbumAndThumbsShareThemWithOneHelpText) {
  const std::vector<std::string> shared = {"--exact", "--max-pixels", "--incremental", "-j,--jobs",
                                           "-q,--quiet"};
  const CliResult album = RunCli({"album", "--help"});
  const CliResult thumbs = RunCli({"thumbs", "--help"});
  auto help_line = [](const std::string& help, const std::string& option) {
    const std::size_t at = help.find("\n  " + option + " ");
    if (at == std::string::npos) return std::string();
    return help.substr(at + 1, help.find('\n', at + 1) - at - 1);
  };
  for (const std::string& option : shared) {
    SCOPED_TRACE(option);
    const std::string line = help_line(album.out, option);
    EXPECT_NE(line, "");
    EXPECT_EQ(line, help_line(thumbs.out, option));
  }

  test::TempDir dir;
  fs::create_directory(dir / "album");
  const std::vector<std::string> options = {
      "--exact", "--max-pixels", "100", "--incremental", "-j", "1", "-q"};
  for (std::vector<std::string> args : {std::vector<std::string>{"album", dir / "album"},
                                        std::vector<std::string>{"thumbs", dir / "album/*.jpg"}}) {
    args.insert(args.end(), options.begin(), options.end());
    const CliResult run = RunCli(args);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(run.out.ends_with("Done\n")) << run.out;
  }
}

}  // namespace
}  // namespace corvelle
