// The info and convert commands, run as the real program.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codecs/bmp_builder.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;
using testing_bmp::BmpSpec;
using testing_bmp::BuildBmp;
using testing_bmp::Bytes;

struct CliResult {
  int status = -1;
  std::string out;
  std::string err;
};

class InfoConvertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "corvelle-cli-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

  void WriteFile(const std::string& name, const Bytes& bytes) const {
    std::ofstream(PathOf(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }

  Bytes ReadFile(const std::string& name) const {
    std::ifstream file(PathOf(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), {});
  }

  // Runs corvelle-cli in the temporary folder with `args`.
  CliResult RunCli(const std::vector<std::string>& args) const {
    const std::string out_path = PathOf(".stdout");
    const std::string err_path = PathOf(".stderr");
    const pid_t child = fork();
    if (child == 0) {
      if (chdir(dir_.c_str()) != 0) _exit(127);
      const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, 1);
      dup2(err, 2);
      std::vector<char*> argv = {const_cast<char*>(CORVELLE_CLI)};
      for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      execv(CORVELLE_CLI, argv.data());
      _exit(127);
    }
    CliResult run;
    int status = 0;
    waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    auto slurp = [](const std::string& path) {
      std::ifstream file(path);
      return std::string(std::istreambuf_iterator<char>(file), {});
    };
    run.out = slurp(out_path);
    run.err = slurp(err_path);
    fs::remove(out_path);
    fs::remove(err_path);
    return run;
  }

  fs::path dir_;
};

Bytes MonoFile() {  // 3 × 2, palette (white, black), 72 dpi
  BmpSpec spec;
  spec.width = 3;
  spec.height = 2;
  spec.bits = 1;
  spec.x_pels_per_metre = spec.y_pels_per_metre = 2835;
  spec.palette = {0xFFFFFF, 0x000000};
  spec.pixels = {0x80, 0, 0, 0, 0x40, 0, 0, 0};
  return BuildBmp(spec);
}

Bytes Os2File() {  // 2 × 1, 4 bits, 16 three-byte palette entries, no resolution
  BmpSpec spec;
  spec.header_size = 12;
  spec.width = 2;
  spec.bits = 4;
  spec.palette.assign(16, 0x102030);
  spec.pixels = {0x1F, 0, 0, 0};
  return BuildBmp(spec);
}

TEST_F(InfoConvertTest, InfoPrintsOneLinePerFile) {
  WriteFile("mono.bmp", MonoFile());
  WriteFile("OLD.BMP", Os2File());
  BmpSpec colour;
  colour.width = 4;
  colour.x_pels_per_metre = 3780;
  colour.y_pels_per_metre = 11811;
  colour.pixels.assign(12, 0);
  WriteFile("colour.bmp", BuildBmp(colour));

  const CliResult run = RunCli({"info", "mono.bmp", "OLD.BMP", "colour.bmp"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "mono.bmp: 3x2 Mono1 72x72 dpi, 2 colours\n"
            "OLD.BMP: 2x1 Palette4 0x0 dpi, 16 colours\n"
            "colour.bmp: 4x1 Rgb24 96x300 dpi\n");
  EXPECT_EQ(run.err, "");
}

TEST_F(InfoConvertTest, InfoReportsEveryFailingFileAndListsTheRest) {
  WriteFile("good.bmp", MonoFile());
  WriteFile("broken.bmp", Bytes{'B', 'M', 1, 2, 3});
  WriteFile("notes.txt", Bytes{'h', 'i'});

  const CliResult run = RunCli({"info", "missing.bmp", "good.bmp", "broken.bmp", "notes.txt"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "good.bmp: 3x2 Mono1 72x72 dpi, 2 colours\n");
  std::vector<std::string> lines;
  std::string line;
  for (std::istringstream err(run.err); std::getline(err, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 3u) << run.err;
  EXPECT_EQ(lines[0].rfind("corvelle-cli: missing.bmp: ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1].rfind("corvelle-cli: broken.bmp: Cannot read bitmap: ", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2],
            "corvelle-cli: notes.txt: Graphic files of .txt format are not supported or not "
            "registered");
}

TEST_F(InfoConvertTest, ConvertRewritesInTheTargetsLayout) {
  WriteFile("old.bmp", Os2File());
  const CliResult run = RunCli({"convert", "old.bmp", "new.bmp"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");

  const Bytes written = ReadFile("new.bmp");
  ASSERT_EQ(written.size(), 54u + 64 + 4);
  EXPECT_EQ(written[10], 118);  // pixel data after 16 four-byte entries
  EXPECT_EQ(written[14], 40);   // Windows info header
  EXPECT_EQ(Bytes(written.begin() + 54, written.begin() + 58), (Bytes{0x30, 0x20, 0x10, 0}));
  EXPECT_EQ(Bytes(written.end() - 4, written.end()), (Bytes{0x1F, 0, 0, 0}));
  EXPECT_EQ(RunCli({"info", "new.bmp"}).out, "new.bmp: 2x1 Palette4 0x0 dpi, 16 colours\n");
}

TEST_F(InfoConvertTest, ConvertFailuresWriteNothing) {
  WriteFile("good.bmp", MonoFile());
  WriteFile("broken.bmp", Bytes{'n', 'o', 'p', 'e'});
  struct Case {
    std::vector<std::string> args;
    std::string message_start;
  };
  const std::vector<Case> cases = {
      {{"convert", "good.bmp", "out.xyz"},
       "corvelle-cli: Graphic files of .xyz format are not supported or not registered\n"},
      {{"convert", "broken.bmp", "out.bmp"}, "corvelle-cli: Cannot read bitmap: "},
      {{"convert", "missing.bmp", "out.bmp"}, "corvelle-cli: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1] + " -> " + c.args[2]);
    const CliResult run = RunCli(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind(c.message_start, 0), 0u) << run.err;
    EXPECT_FALSE(fs::exists(dir_ / c.args[2]));
  }
}

}  // namespace
}  // namespace corvelle
