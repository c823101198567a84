// The real corvelle-cli binary: exit codes, messages and what it writes.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "app/test_files.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

struct Outcome {
  int exit_code;
  std::string out, err;
};

Outcome RunCli(const std::vector<std::string>& args) {
  TempDir capture;
  const std::string out_path = capture / "out", err_path = capture / "err";
  pid_t child = fork();
  if (child == 0) {
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    std::vector<char*> argv = {const_cast<char*>(CORVELLE_CLI)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(CORVELLE_CLI, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out_path), ReadFile(err_path)};
}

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
    Outcome outcome = RunCli(Args(numbers[0], numbers[1], numbers[2]));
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
      Outcome outcome = RunCli(args);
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
  Outcome outcome = RunCli(args);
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
  Outcome help = RunCli({"album", "--help"});
  EXPECT_EQ(help.exit_code, 0);
  for (const char* text : {"--root", "--index-template", "--picture-template", "--width",
                           "--height", "--columns", "--skip-thumbs", "FOLDERS", "THUMBSTABLE",
                           "PICNAME", "PICTURE", "LINK_PREV", "LINK_NEXT", "Exit status"})
    EXPECT_NE(help.out.find(text), std::string::npos) << text;

  EXPECT_EQ(RunCli({"--help"}).exit_code, 0);
  for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"album"},
                           std::vector<std::string>{"album", "--root", "/tmp"},
                           std::vector<std::string>{"nonsense"}}) {
    Outcome outcome = RunCli(args);
    EXPECT_EQ(outcome.exit_code, 2);
    EXPECT_NE(outcome.err, "");
  }
}

}  // namespace
}  // namespace corvelle
