// corvelle-cli resize, run as a program on BMP files made here.
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace corvelle {
namespace {

namespace fs = std::filesystem;

class ResizeCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "corvelle-resize-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string Path(const std::string& name) const { return (folder_ / name).string(); }

  struct Outcome {
    int status;
    std::string errors;
  };

  Outcome RunResize(const std::string& arguments) const {
    const std::string errors = Path("stderr.txt");
    const std::string command = std::string(CORVELLE_CLI) + " resize " + arguments + " >" +
                                Path("stdout.txt") + " 2>" + errors;
    const int status = std::system(command.c_str());
    std::ifstream in(errors);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
            std::string(std::istreambuf_iterator<char>(in), {})};
  }

  // A bottom-up 24-bit BMP whose pixel (x, y) has blue x, green y, red 100.
  void WriteBmp(const std::string& name, int width, int height) const {
    const int row_bytes = (width * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> bytes(54 + std::size_t(row_bytes) * std::size_t(height));
    auto put32 = [&](std::size_t at, std::uint32_t v) {
      for (int i = 0; i < 4; ++i) bytes[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, std::uint32_t(bytes.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, std::uint32_t(width));
    put32(22, std::uint32_t(height));
    bytes[26] = 1;
    bytes[28] = 24;
    for (int y = 0; y < height; ++y) {
      std::uint8_t* row = &bytes[54 + std::size_t(row_bytes) * std::size_t(height - 1 - y)];
      for (int x = 0; x < width; ++x) {
        row[3 * x] = std::uint8_t(x);
        row[3 * x + 1] = std::uint8_t(y);
        row[3 * x + 2] = 100;
      }
    }
    std::ofstream(Path(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

  // Width, height and bit count from a BMP file's info header.
  struct Header {
    int width = 0;
    int height = 0;
    int bits = 0;
  };
  Header ReadHeader(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.size() < 54) return {};
    auto get = [&](std::size_t at, int count) {
      int v = 0;
      for (int i = count - 1; i >= 0; --i) v = v * 256 + bytes[at + std::size_t(i)];
      return v;
    };
    return {get(18, 4), get(22, 4), get(28, 2)};
  }

  fs::path folder_;
};

TEST_F(ResizeCommandTest, WritesTheResizedPicture) {
  WriteBmp("in.bmp", 40, 30);
  struct Case {
    std::string options;
    Header expected;
  };
  const std::vector<Case> cases = {
      {"--width 20 --height 10", {20, 10, 24}},
      {"--width 7 --height 50 --filter lanczos3", {7, 50, 24}},
      {"--width 20 --height 10 --format gray8", {20, 10, 8}},
      {"--width 3 --height 2 --filter MITCHELL --format mono1", {3, 2, 1}},
  };
  for (const Case& c : cases) {
    const Outcome outcome = RunResize(c.options + " " + Path("in.bmp") + " " + Path("out.bmp"));
    EXPECT_EQ(outcome.status, 0) << c.options << ": " << outcome.errors;
    const Header header = ReadHeader("out.bmp");
    EXPECT_EQ(header.width, c.expected.width) << c.options;
    EXPECT_EQ(header.height, c.expected.height) << c.options;
    EXPECT_EQ(header.bits, c.expected.bits) << c.options;
  }

  // In place: the picture is read before it is replaced.
  EXPECT_EQ(RunResize("--width 8 --height 6 " + Path("in.bmp") + " " + Path("in.bmp")).status, 0);
  EXPECT_EQ(ReadHeader("in.bmp").width, 8);
}

TEST_F(ResizeCommandTest, ReportsFailures) {
  WriteBmp("in.bmp", 4, 4);
  struct Case {
    std::string arguments;
    int status;
    std::string errors;  // expected start of stderr
  };
  const std::vector<Case> cases = {
      {"--width 2 --height 2 " + Path("in.bmp") + " " + Path("out.gif"), 1,
       "corvelle-cli: Graphic files of .gif format are not supported or not registered\n"},
      {"--width 1 --height 5 --filter bell " + Path("in.bmp") + " " + Path("out.bmp"), 1,
       "corvelle-cli: Destination graphic too small\n"},
      {"--width 2 --height 2 " + Path("missing.bmp") + " " + Path("out.bmp"), 1,
       "corvelle-cli: Cannot open file \"" + Path("missing.bmp") + "\". "},
      {"--width 2 --height 2 " + Path("in.bmp") + " " + Path("no/such/out.bmp"), 1,
       "corvelle-cli: Cannot create file \"" + Path("no/such/out.bmp") + "\". "},
      {"--width 2 --height 2 --filter box " + Path("in.bmp") + " " + Path("out.bmp"), 2, ""},
      {"--width 0 --height 2 " + Path("in.bmp") + " " + Path("out.bmp"), 2, ""},
  };
  for (const Case& c : cases) {
    const Outcome outcome = RunResize(c.arguments);
    EXPECT_EQ(outcome.status, c.status) << c.arguments << ": " << outcome.errors;
    EXPECT_EQ(outcome.errors.substr(0, c.errors.size()), c.errors) << c.arguments;
    EXPECT_FALSE(fs::exists(Path("out.bmp"))) << c.arguments;
  }
}

}  // namespace
}  // namespace corvelle
