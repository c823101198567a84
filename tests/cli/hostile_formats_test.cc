// Hostile files of the newer formats beside a good picture: one that
// declares 65000 x 65000 pixels, one cut short in its picture data and an
// empty one, through the album (in place and as a site), info, convert and
// thumbs. Every run is a child whose address space is bounded to 512 MiB and
// whose time is bounded too: it ends, names each hostile file with the
// reader's reason, skips it as the album skips a damaged JPEG, and still
// makes the good picture's thumbnail and page.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/bounded_child.h"
#include "support/files.h"
#include "support/format_samples.h"
#include "support/heif.h"
#include "support/run_cli.h"
#include "support/temp_dir.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;
using test::CliResult;
using test::SampleBytes;

constexpr std::uint64_t kAddressSpace = std::uint64_t{512} << 20;
// The program is stopped after kSeconds; its bounded parent lives longer, so
// that a run that hangs is told as one rather than leaving the test waiting.
constexpr unsigned kSeconds = 60;
constexpr unsigned kParentSeconds = 90;

constexpr std::string_view kGiantReason = "Picture too large (65000 \u00D7 65000)";

void PutBigEndian32(SampleBytes& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
  }
  return ~crc;
}

// The PNG with its IHDR chunk declaring the giant, its CRC made to match.
SampleBytes GiantPng(SampleBytes bytes) {
  PutBigEndian32(bytes, 16, 65000);
  PutBigEndian32(bytes, 20, 65000);
  PutBigEndian32(bytes, 29, Crc32(bytes.data() + 12, 17));
  return bytes;
}

// The simple WebP file inside an extended one (VP8X) whose canvas is the
// giant.
SampleBytes GiantWebp(SampleBytes bytes) {
  SampleBytes body = {'W', 'E', 'B', 'P', 'V', 'P', '8', 'X', 10, 0, 0, 0, 0, 0, 0, 0};
  for (int side = 0; side < 2; ++side)
    for (int i = 0; i < 3; ++i) body.push_back(static_cast<std::uint8_t>((65000 - 1) >> (8 * i)));
  body.insert(body.end(), bytes.begin() + 12, bytes.end());
  SampleBytes file = {'R', 'I', 'F', 'F'};
  for (int i = 0; i < 4; ++i) file.push_back(static_cast<std::uint8_t>(body.size() >> (8 * i)));
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

// The GIF with its logical screen declaring the giant.
SampleBytes GiantGif(SampleBytes bytes) {
  for (std::size_t at : {6, 8}) {
    bytes[at] = 65000 & 0xFF;
    bytes[at + 1] = 65000 >> 8;
  }
  return bytes;
}

SampleBytes GiantHeif(SampleBytes bytes) { return test::WithDeclaredSize(bytes, 65000, 65000); }

// A grey TIFF with its directory first, as scanners and cameras write it:
// one strip of `strip_bytes`, of which the file holds the first `present`.
SampleBytes DirectoryFirstTiff(std::uint32_t width, std::uint32_t height, std::uint32_t strip_bytes,
                               std::uint32_t present) {
  SampleBytes bytes = {'I', 'I', 42, 0, 8, 0, 0, 0};
  const auto u16 = [&](unsigned v) {
    bytes.insert(bytes.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
  };
  const auto u32 = [&](std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  constexpr unsigned kEntries = 8;
  const std::uint32_t data = 8 + 2 + kEntries * 12 + 4;
  const auto entry = [&](unsigned tag, std::uint32_t value) {
    u16(tag);
    u16(4);  // LONG
    u32(1);
    u32(value);
  };
  u16(kEntries);
  entry(256, width);
  entry(257, height);
  entry(258, 8);
  entry(259, 1);  // no compression
  entry(262, 1);  // black is zero
  entry(273, data);
  entry(278, height);
  entry(279, strip_bytes);
  u32(0);
  for (std::uint32_t i = 0; i < present; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 7));
  return bytes;
}

SampleBytes GiantTiff(SampleBytes) { return DirectoryFirstTiff(65000, 65000, 65000u * 65000u, 8); }
SampleBytes CutTiff(SampleBytes) { return DirectoryFirstTiff(64, 48, 64 * 48, 64 * 24); }

// The first half of the file: the picture data dominates these samples.
SampleBytes CutInHalf(SampleBytes bytes) {
  bytes.resize(bytes.size() / 2);
  return bytes;
}

// The file cut halfway through its coded picture ('mdat' box), after the
// boxes that describe it.
SampleBytes CutHeif(SampleBytes bytes) {
  const std::string_view mdat = "mdat";
  const auto at = std::search(bytes.begin(), bytes.end(), mdat.begin(), mdat.end());
  const auto data = static_cast<std::size_t>(at - bytes.begin()) + 4;
  EXPECT_LT(data, bytes.size()) << "no mdat box";
  bytes.resize(std::min(bytes.size(), data + (bytes.size() - data) / 2));
  return bytes;
}

struct HostileFormat {
  std::string_view extension;
  std::string_view reader_failure;  // how the reader's own refusals start
  SampleBytes (*giant)(SampleBytes sample);
  SampleBytes (*cut)(SampleBytes sample);
  // The refusal of the giant. A WebP frame is at most 16383 pixels a side,
  // so a canvas of 65000 over one is refused by libwebp as damaged.
  std::string_view giant_reason = kGiantReason;
  // The refusal of the file cut short, where the reader tells it in its own
  // words; empty: the reader passes on the library's.
  std::string_view cut_reason = {};

  friend void PrintTo(const HostileFormat& format, std::ostream* out) { *out << format.extension; }
};

constexpr HostileFormat kFormats[] = {
    {"png", "Cannot read PNG file: ", GiantPng, CutInHalf, kGiantReason,
     "Cannot read PNG file: the data ends early"},
    {"webp", "Cannot read WebP file: ", GiantWebp, CutInHalf, "Cannot read WebP file: damaged data",
     "Cannot read WebP file: the data ends early"},
    {"gif", "Cannot read GIF file: ", GiantGif, CutInHalf, kGiantReason,
     "Cannot read GIF file: the data ends early"},
    {"heic", "Cannot read HEIF file: ", GiantHeif, CutHeif},
    {"heif", "Cannot read HEIF file: ", GiantHeif, CutHeif},
    {"avif", "Cannot read HEIF file: ", GiantHeif, CutHeif},
    {"tif", "Cannot read TIFF file: ", GiantTiff, CutTiff, kGiantReason,
     "Cannot read TIFF file: the data ends early"},
};

constexpr std::string_view kHostileNames[] = {"giant", "cut", "empty"};

// The picture data of this format that the test makes; the hostile files
// are made of it.
SampleBytes Sample(const HostileFormat& format) {
  return test::SamplePicture(format.extension, 64, 48);
}

// The reason of each hostile file: the giant's exactly, and the cut one's
// where the reader words it; the others' as the reader's refusals start,
// with a reason after it.
bool IsReason(const HostileFormat& format, std::string_view name, std::string_view reason) {
  if (name == "giant") return reason == format.giant_reason;
  if (name == "cut" && !format.cut_reason.empty()) return reason == format.cut_reason;
  // Running out of memory ("Out of memory", "Out of resources") is no
  // reason: the bound was reached. A control character would show escaped
  // ("\x0a") or break the line.
  return reason.starts_with(format.reader_failure) &&
         reason.size() > format.reader_failure.size() &&
         reason.find("Out of") == std::string_view::npos &&
         reason.find("\\x") == std::string_view::npos;
}

// corvelle-cli with `args`, as a child of a child bounded to kAddressSpace,
// which the program inherits; the result is told as "finished" only when
// the program ended by itself.
struct BoundedRun {
  bool finished = false;
  CliResult cli;
};

BoundedRun RunCliBounded(const std::vector<std::string>& args) {
  const test::BoundedResult bounded = test::RunBounded(
      [&] {
        const CliResult run = test::RunCli(args, "", kSeconds);
        return std::to_string(run.exit_code) + '\0' + run.out + '\0' + run.err;
      },
      kAddressSpace, kParentSeconds);
  BoundedRun result;
  const std::size_t first = bounded.output.find('\0');
  const std::size_t second = bounded.output.find('\0', first + 1);
  if (!bounded.finished || second == std::string::npos) return result;
  result.cli.exit_code = std::stoi(bounded.output.substr(0, first));
  result.cli.out = bounded.output.substr(first + 1, second - first - 1);
  result.cli.err = bounded.output.substr(second + 1);
  result.finished = result.cli.exit_code >= 0;
  return result;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The reason on the one line of `err` that begins with `start`; "(none)"
// or "(several)" when there is not exactly one.
std::string ReasonAfter(const std::string& err, const std::string& start) {
  std::string reason = "(none)";
  for (const std::string& line : Lines(err)) {
    if (!line.starts_with(start)) continue;
    if (reason != "(none)") return "(several)";
    reason = line.substr(start.size());
  }
  return reason;
}

class HostileFormats : public ::testing::TestWithParam<HostileFormat> {
 protected:
  HostileFormats() {
    fs::create_directory(dir_ / "album");
    test::WriteBytes(dir_ / "album/good.jpg", test::SamplePicture("jpg", 64, 48));
    const SampleBytes sample = Sample(format());
    WriteHostile("giant", format().giant(sample));
    WriteHostile("cut", format().cut(sample));
    WriteHostile("empty", {});
  }
  const HostileFormat& format() const { return GetParam(); }
  std::string Hostile(std::string_view name) const {
    return dir_ / ("album/" + std::string(name) + "." + std::string(format().extension));
  }
  void WriteHostile(std::string_view name, const SampleBytes& bytes) {
    test::WriteBytes(Hostile(name), bytes);
  }

  // Checks an album run over the folder: each hostile file skipped with
  // its reason, the good picture's thumbnail and page made in `album`.
  void ExpectAlbum(const BoundedRun& run, const std::string& album, int pages) {
    ASSERT_TRUE(run.finished) << run.cli.err;
    EXPECT_EQ(run.cli.exit_code, 0) << run.cli.err;
    for (std::string_view name : kHostileNames) {
      SCOPED_TRACE(name);
      const std::string reason =
          ReasonAfter(run.cli.err, "corvelle-cli: warning: skipped " + Hostile(name) + ": ");
      EXPECT_TRUE(IsReason(format(), name, reason)) << reason << "\n" << run.cli.err;
      for (const auto& entry : fs::directory_iterator(album)) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(std::string(name) + "_thumb"))
            << entry.path();
      }
    }
    EXPECT_EQ(Lines(run.cli.err).size(), std::size(kHostileNames)) << run.cli.err;
    EXPECT_NE(
        run.cli.out.find("1 folder, " + std::to_string(pages) + " pages, 1 thumbnail, 3 skipped"),
        std::string::npos)
        << run.cli.out;
    EXPECT_TRUE(fs::exists(album + "/good_thumb.jpg"));
    EXPECT_NE(test::ReadFile(album + "/good.html").find("good"), std::string::npos);
    EXPECT_NE(test::ReadFile(album + "/index.html").find("good_thumb.jpg"), std::string::npos);
  }

  test::TempDir dir_;
};

TEST_P(HostileFormats, TheAlbumSkipsThemAndMakesTheRest) {
  {
    SCOPED_TRACE("site");
    ExpectAlbum(RunCliBounded({"album", dir_ / "album", "-q", "--output", dir_ / "site"}),
                dir_ / "site", 2);
    for (std::string_view name : kHostileNames)
      EXPECT_FALSE(fs::exists(dir_ / ("site/" + std::string(name) + ".html"))) << name;
  }
  {
    SCOPED_TRACE("in place");
    // Each picture gets its page in place, a skipped one too.
    ExpectAlbum(RunCliBounded({"album", dir_ / "album", "-q", "--all-formats"}), dir_ / "album", 5);
  }
}

TEST_P(HostileFormats, InfoNamesEachFileAndConvertGivesTheReason) {
  const BoundedRun info =
      RunCliBounded({"info", Hostile("giant"), Hostile("cut"), Hostile("empty")});
  ASSERT_TRUE(info.finished) << info.cli.err;
  EXPECT_EQ(info.cli.exit_code, 1);
  EXPECT_EQ(info.cli.out, "");
  for (std::string_view name : kHostileNames) {
    SCOPED_TRACE(name);
    const std::string reason = ReasonAfter(info.cli.err, "corvelle-cli: " + Hostile(name) + ": ");
    EXPECT_TRUE(IsReason(format(), name, reason)) << reason << "\n" << info.cli.err;

    // convert has one picture to read: its message is the reason alone.
    const std::string target = dir_ / (std::string(name) + "-converted.png");
    const BoundedRun convert = RunCliBounded({"convert", Hostile(name), target});
    ASSERT_TRUE(convert.finished) << convert.cli.err;
    EXPECT_EQ(convert.cli.exit_code, 1);
    EXPECT_EQ(Lines(convert.cli.err).size(), 1u) << convert.cli.err;
    EXPECT_TRUE(IsReason(format(), name, ReasonAfter(convert.cli.err, "corvelle-cli: ")))
        << convert.cli.err;
    EXPECT_FALSE(fs::exists(target));
  }
}

// thumbs either passes over the format or refuses the file; either way it
// ends within bounds, says so naming the file, and makes no thumbnail of it.
TEST_P(HostileFormats, ThumbsEndsNamingEachFile) {
  for (std::string_view name : kHostileNames) {
    SCOPED_TRACE(name);
    const BoundedRun run =
        RunCliBounded({"thumbs", "-q", "--output-folder", dir_ / "thumbs", Hostile(name)});
    ASSERT_TRUE(run.finished) << run.cli.err;
    EXPECT_TRUE(run.cli.exit_code == 0 || run.cli.exit_code == 1) << run.cli.exit_code;
    const std::vector<std::string> lines = Lines(run.cli.err);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.starts_with("corvelle-cli: ") && line.find(Hostile(name)) != std::string::npos;
    })) << run.cli.err;
    EXPECT_EQ(run.cli.err.find("Out of"), std::string::npos) << run.cli.err;
    if (fs::exists(dir_ / "thumbs")) {
      EXPECT_TRUE(fs::is_empty(dir_ / "thumbs"));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, HostileFormats, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<HostileFormat>& info) {
                           return std::string(info.param.extension);
                         });

}  // namespace
}  // namespace corvelle
