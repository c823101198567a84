// The real corvelle-cli binary: exit codes, messages and what it writes.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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

// The root holds an empty a.jpg and an empty Sub folder. The index template holds only the
// thumbnails table, and the picture template only the picture's name.
class AlbumCommand : public ::testing::Test {
 protected:
  AlbumCommand() {
    fs::create_directories(dir / "root/Sub");
    // The picture has no bytes. Args passes --skip-thumbs, so those runs never need a readable
    // image.
    WriteFile(dir / "root/a.jpg", "");
    WriteFile(dir / "index.tpl", "<#THUMBSTABLE>");
    WriteFile(dir / "picture.tpl", "<#PICNAME>");
  }

  // Gives the long form with every option. Tests index into it: position 2 is the root, 4 is the
  // index template and 6 is the picture template.
  std::vector<std::string> Args(const std::string& width, const std::string& height,
                                const std::string& columns) {
    return {"album", "--root", dir / "root", "--index-template", dir / "index.tpl",
            "--picture-template", dir / "picture.tpl", "--width", width, "--height", height,
            "--columns", columns, "--skip-thumbs"};
  }

  TempDir dir;
};

TEST_F(AlbumCommand, SuccessEndsWithDone) {
  // The second set shows other accepted spellings: a leading space, "$3C" (hexadecimal 60) and
  // "0x1" (hexadecimal 1). Text with a trailing space is refused below.
  for (const auto& numbers : {std::vector<std::string>{"60", "60", "4"},
                              std::vector<std::string>{" 60", "$3C", "0x1"}}) {
    CliResult outcome = RunCli(Args(numbers[0], numbers[1], numbers[2]));
    EXPECT_EQ(outcome.exit_code, 0) << outcome.err;
    EXPECT_TRUE(outcome.out.ends_with("Done\n")) << outcome.out;
    EXPECT_EQ(outcome.err, "");
  }
  // The picture template is just the name tag, so a.html holds the picture's base name.
  EXPECT_EQ(ReadFile(dir / "root/a.html"), "a");
  EXPECT_TRUE(fs::exists(dir / "root/Sub/index.html"));
}

// The validation message the window shows, and on a second line the option
// that held each number refused.
TEST_F(AlbumCommand, InvalidNumbersWriteNothing) {
  const std::string message =
      "corvelle-cli: Width, height and columns values must be positive integer numbers.\n";
  // Each refused text comes with the reason the message must give. "2147483648" is one above the
  // largest 32-bit signed int.
  const std::pair<std::string, std::string> texts[] = {{"0", "below 1"},
                                                       {"-5", "below 1"},
                                                       {"abc", "not a whole number"},
                                                       {"", "not a whole number"},
                                                       {"60 ", "not a whole number"},
                                                       {"2147483648", "above 2147483647"}};
  for (const auto& [bad, why] : texts) {
    SCOPED_TRACE(bad);
    // Each bad text is tried in each of the three options in turn, and the refusal must name that
    // option.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {Args(bad, "60", "4"), "--width"},
        {Args("60", bad, "4"), "--height"},
        {Args("60", "60", bad), "--columns"}};
    for (const auto& [args, option] : cases) {
      CliResult outcome = RunCli(args);
      EXPECT_EQ(outcome.exit_code, 2);
      // For the width case with "0", the second line reads: Refused: --width "0" (below 1).
      EXPECT_EQ(outcome.err, message + "Refused: " + option + " \"" + bad + "\" (" + why + ")\n");
      EXPECT_EQ(outcome.out, "");
    }
  }
  // With two bad values, both refusals share one line, separated by a comma, width before columns.
  CliResult outcome = RunCli(Args("0", "60", "x"));
  EXPECT_EQ(outcome.err,
            message + "Refused: --width \"0\" (below 1), --columns \"x\" (not a whole number)\n");
  // A refused number stops the run before any page is written.
  EXPECT_FALSE(fs::exists(dir / "root/index.html"));
}

// "--width=" gives the option an empty text, which the validation refuses,
// instead of a missing value that takes the next argument for it.
TEST_F(AlbumCommand, AnEmptyValueAfterTheEqualsSignIsAnEmptyText) {
  const std::string refused =
      "corvelle-cli: Width, height and columns values must be positive integer numbers.\n"
      "Refused: --width \"\" (not a whole number)\n";
  // Uses "=" on the index template too, showing that the joined form takes a value just as a
  // separate argument does.
  const std::vector<std::string> long_form = {
      "album", "--root", dir / "root", "--index-template=" + (dir / "index.tpl"),
      "--picture-template", dir / "picture.tpl", "--width=", "--height", "60", "--columns", "4"};
  // The short form with the folder as its single argument gets the same refusal for "--width=".
  const std::vector<std::string> short_form = {"album", dir / "root", "--width="};
  for (const auto& args : {long_form, short_form}) {
    CliResult outcome = RunCli(args);
    EXPECT_EQ(outcome.exit_code, 2);
    EXPECT_EQ(outcome.err, refused);
  }
  EXPECT_FALSE(fs::exists(dir / "root/index.html"));

  // An empty template path given so is an empty template; after "--" the
  // text is the folder's name as it stands.
  CliResult outcome = RunCli({"album", "--index-template=", "--picture-template=",
                              "--skip-thumbs", "--", dir / "root"});
  // The empty joined values act as empty template paths, and "--" makes the next argument the root
  // even as a plain positional.
  EXPECT_EQ(outcome.exit_code, 0) << outcome.err;
  EXPECT_EQ(ReadFile(dir / "root/index.html"), "");
  EXPECT_EQ(ReadFile(dir / "root/a.html"), "");
}

TEST_F(AlbumCommand, RunErrorsExitWithOne) {
  std::vector<std::string> args = Args("60", "60", "4");
  // Position 2 is the root path in Args. A missing root is a run error, so the exit code is 1
  // rather than the usage code 2.
  args[2] = dir / "missing";
  CliResult outcome = RunCli(args);
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_EQ(outcome.err, "corvelle-cli: Directory does not exist, " + (dir / "missing") + "\n");
  EXPECT_EQ(outcome.out, "");

  // A template that cannot be read is found before anything is written.
  args = Args("60", "60", "4");
  // Position 6 is the picture template path.
  args[6] = dir / "missing.tpl";
  outcome = RunCli(args);
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_EQ(outcome.err,
            "corvelle-cli: --picture-template \"" + (dir / "missing.tpl") + "\" does not exist\n");
  // The missing template is found before any page is written, so neither page exists.
  EXPECT_FALSE(fs::exists(dir / "root/index.html"));
  EXPECT_FALSE(fs::exists(dir / "root/a.html"));
}

TEST_F(AlbumCommand, EmptyTemplatePathsWriteEmptyPages) {
  std::vector<std::string> args = Args("60", "60", "4");
  // Positions 4 and 6 are the two template paths. Emptying them gives empty templates and so empty
  // pages.
  args[4] = "";
  args[6] = "";
  EXPECT_EQ(RunCli(args).exit_code, 0);
  EXPECT_EQ(ReadFile(dir / "root/index.html"), "");
  EXPECT_EQ(ReadFile(dir / "root/a.html"), "");
}

// A command or option that is not understood is named, with the commands.
TEST(CommandLine, WhatIsNotUnderstoodIsNamed) {
  // Errors outside a command end with the command list and the general help line. Errors inside a
  // command point to that command's own help.
  const std::string commands = "Commands: album, info, convert, resize, thumbs\n";
  const std::string help = "Run with --help for more information.\n";
  const std::string album_help = "Run corvelle-cli album --help for its options.\n";
  const std::string resize_help = "Run corvelle-cli resize --help for its options.\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // A near miss gets a suggestion, while "sizes" and "--templates" get none. --verbose before the
  // command is not the error, so "thumb" is what gets named. With "--hieght=5" the option is named
  // without its value, and only that first unknown option is reported, not --colums. A leftover
  // positional is reported as not understood.
  const Case cases[] = {
      {{"albm", "/tmp"},
       "corvelle-cli: \"albm\" is not a command; did you mean album?\n" + commands + help},
      {{"--verbose", "thumb", "x"},
       "corvelle-cli: \"thumb\" is not a command; did you mean thumbs?\n" + commands + help},
      {{"sizes"}, "corvelle-cli: \"sizes\" is not a command\n" + commands + help},
      {{}, "corvelle-cli: no command given\n" + commands + help},
      {{"--frob"}, "corvelle-cli: unknown option --frob\n" + commands + help},
      {{"--verison"},
       "corvelle-cli: unknown option --verison; did you mean --version?\n" + commands + help},
      {{"album", "/tmp", "--widht", "5"},
       "corvelle-cli: album: unknown option --widht; did you mean --width?\n" + album_help},
      {{"album", "/tmp", "--hieght=5", "--colums", "2"},
       "corvelle-cli: album: unknown option --hieght; did you mean --height?\n" + album_help},
      {{"album", "/tmp", "--pict", "p.html"},
       "corvelle-cli: album: unknown option --pict; did you mean --picture-template?\n" +
           album_help},
      {{"album", "/tmp", "--templates", "t"},
       "corvelle-cli: album: unknown option --templates\n" + album_help},
      {{"resize", "--wdth", "5", "a.bmp", "b.bmp"},
       "corvelle-cli: resize: unknown option --wdth; did you mean --width?\n" + resize_help},
      {{"album", "/tmp", "extra"}, "corvelle-cli: album: not understood: extra\n" + album_help},
  };
  // Every case exits with 2, matches stderr exactly and writes nothing to stdout.
  for (const Case& c : cases) {
    CliResult outcome = RunCli(c.args);
    EXPECT_EQ(outcome.exit_code, 2);
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(outcome.out, "");
  }
}

// Box and picture sizes are positive integer numbers, read as the album
// reads them; the refusal names the option and its text as the album's does.
TEST(CommandLine, SizesMustBeWholeNumbersFromOne) {
  // resize and thumbs take no columns, so their rule names only width and height. Otherwise the
  // refusal line has the album's form.
  const std::string rule =
      "corvelle-cli: Width and height values must be positive integer numbers.\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // "1.5" is not a whole number. "99999999999" is above the largest 32-bit signed int. "--width="
  // gives an empty text, refused like any other non-number.
  const Case cases[] = {
      {{"resize", "--width", "-5", "--height", "5", "a.bmp", "b.bmp"},
       rule + "Refused: --width \"-5\" (below 1)\n"},
      {{"resize", "--width", "5", "--height", "0", "a.bmp", "b.bmp"},
       rule + "Refused: --height \"0\" (below 1)\n"},
      {{"resize", "--width", "1.5", "--height", "5", "a.bmp", "b.bmp"},
       rule + "Refused: --width \"1.5\" (not a whole number)\n"},
      {{"resize", "--width=", "--height", "5", "a.bmp", "b.bmp"},
       rule + "Refused: --width \"\" (not a whole number)\n"},
      {{"resize", "--width", "99999999999", "--height", "5", "a.bmp", "b.bmp"},
       rule + "Refused: --width \"99999999999\" (above 2147483647)\n"},
      {{"thumbs", "--height", "0", "x.bmp"}, rule + "Refused: --height \"0\" (below 1)\n"},
      {{"thumbs", "--width", "ten", "x.bmp"},
       rule + "Refused: --width \"ten\" (not a whole number)\n"},
  };
  for (const Case& c : cases) {
    CliResult outcome = RunCli(c.args);
    EXPECT_EQ(outcome.exit_code, 2);
    EXPECT_EQ(outcome.err, c.err);
  }
}

TEST(CommandLine, UsageAndHelp) {
  CliResult help = RunCli({"album", "--help"});
  EXPECT_EQ(help.exit_code, 0);
  // The album help must list every option, each template tag and the exit status section.
  for (const char* text : {"--root", "--index-template", "--picture-template", "--width",
                           "--height", "--columns", "--skip-thumbs", "FOLDERS", "THUMBSTABLE",
                           "PICNAME", "PICTURE", "LINK_PREV", "LINK_NEXT", "Exit status"})
    EXPECT_NE(help.out.find(text), std::string::npos) << text;

  EXPECT_EQ(RunCli({"--help"}).exit_code, 0);
  // No command, album without a root, the long form with only --root, and an unknown command each
  // exit with 2 and print a message.
  for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"album"},
                           std::vector<std::string>{"album", "--root", "/tmp"},
                           std::vector<std::string>{"nonsense"}}) {
    CliResult outcome = RunCli(args);
    EXPECT_EQ(outcome.exit_code, 2);
    EXPECT_NE(outcome.err, "");
  }
}

}  // namespace
}  // namespace corvelle
