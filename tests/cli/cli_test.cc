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

class AlbumCommand : public ::testing::Test {
 protected:
  AlbumCommand() {
    fs::create_directories(dir / "root/Sub");
    WriteFile(dir / "root/a.jpg", "");
    WriteFile(dir / "index.tpl", "<#THUMBSTABLE>");
    WriteFile(dir / "picture.tpl", "<#PICNAME>");
  }

  std::vector<std::string> Args(const std::string& width, const std::string& height,
                                const std::string& columns) {
    return {"album", "--root", dir / "root", "--index-template", dir / "index.tpl",
            "--picture-template", dir / "picture.tpl", "--width", width, "--height", height,
            "--columns", columns, "--skip-thumbs"};
  }

  TempDir dir;
};

TEST_F(AlbumCommand, SuccessEndsWithDone) {
  for (const auto& numbers : {std::vector<std::string>{"60", "60", "4"},
                              std::vector<std::string>{" 60", "$3C", "0x1"}}) {
    CliResult outcome = RunCli(Args(numbers[0], numbers[1], numbers[2]));
    EXPECT_EQ(outcome.exit_code, 0) << outcome.err;
    EXPECT_TRUE(outcome.out.ends_with("Done\n")) << outcome.out;
    EXPECT_EQ(outcome.err, "");
  }
  EXPECT_EQ(ReadFile(dir / "root/a.html"), "a");
  EXPECT_TRUE(fs::exists(dir / "root/Sub/index.html"));
}

TEST_F(AlbumCommand, InvalidNumbersWriteNothing) {
  for (const std::string bad : {"0", "-5", "abc", "", "60 ", "2147483648"}) {
    SCOPED_TRACE(bad);
    for (const auto& args : {Args(bad, "60", "4"), Args("60", bad, "4"), Args("60", "60", bad)}) {
      CliResult outcome = RunCli(args);
      EXPECT_EQ(outcome.exit_code, 2);
      EXPECT_EQ(outcome.err, "Width, height and columns values must be positive integer numbers.\n");
      EXPECT_EQ(outcome.out, "");
    }
  }
  EXPECT_FALSE(fs::exists(dir / "root/index.html"));
}

TEST_F(AlbumCommand, RunErrorsExitWithOne) {
  std::vector<std::string> args = Args("60", "60", "4");
  args[2] = dir / "missing";
  CliResult outcome = RunCli(args);
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_EQ(outcome.err, "corvelle-cli: Directory does not exist, " + (dir / "missing") + "\n");
  EXPECT_EQ(outcome.out, "");

  // A missing picture template: the index page written before stays.
  args = Args("60", "60", "4");
  args[6] = dir / "missing.tpl";
  outcome = RunCli(args);
  EXPECT_EQ(outcome.exit_code, 1);
  EXPECT_EQ(outcome.err, "corvelle-cli: Cannot open file " + (dir / "missing.tpl") + "\n");
  EXPECT_TRUE(fs::exists(dir / "root/index.html"));
  EXPECT_FALSE(fs::exists(dir / "root/a.html"));
}

TEST_F(AlbumCommand, EmptyTemplatePathsWriteEmptyPages) {
  std::vector<std::string> args = Args("60", "60", "4");
  args[4] = "";
  args[6] = "";
  EXPECT_EQ(RunCli(args).exit_code, 0);
  EXPECT_EQ(ReadFile(dir / "root/index.html"), "");
  EXPECT_EQ(ReadFile(dir / "root/a.html"), "");
}

TEST(CommandLine, UsageAndHelp) {
  CliResult help = RunCli({"album", "--help"});
  EXPECT_EQ(help.exit_code, 0);
  for (const char* text : {"--root", "--index-template", "--picture-template", "--width",
                           "--height", "--columns", "--skip-thumbs", "FOLDERS", "THUMBSTABLE",
                           "PICNAME", "PICTURE", "LINK_PREV", "LINK_NEXT", "Exit status"})
    EXPECT_NE(help.out.find(text), std::string::npos) << text;

  EXPECT_EQ(RunCli({"--help"}).exit_code, 0);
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
