// What corvelle-cli tells a person who made a mistake or gave it a damaged
// picture: the exact texts, and that a mistake found before the work leaves
// nothing written.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/files.h"
#include "support/pictures.h"
#include "support/run_cli.h"
#include "support/temp_dir.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;
using test::CliResult;
using test::ReadBytes;
using test::RunCli;
using test::TempDir;

// The JPEG `path` cut short halfway through its scan: libjpeg reads it
// with a warning.
void CutInHalf(const std::string& path) {
  std::vector<std::uint8_t> bytes = ReadBytes(path);
  const std::uint8_t kStartOfScan[] = {0xFF, 0xDA};
  const auto scan = std::search(bytes.begin(), bytes.end(), kStartOfScan, kStartOfScan + 2);
  ASSERT_NE(scan, bytes.end());
  bytes.erase(scan + (bytes.end() - scan) / 2, bytes.end());
  test::WriteBytes(path, bytes);
}

// A picture that libjpeg reads past damage gets its thumbnail as before,
// and the run names it with libjpeg's words; on any number of threads.
TEST(DamagedPictures, AreNamedWithLibjpegsWarning) {
  TempDir dir;
  fs::create_directories(dir / "root");
  test::WritePicture(dir / "root/cut.jpg", 64, 48, ImageFormat::kRgb24,
                     [](int x, int y) { return static_cast<std::uint32_t>(x * 3 + y * 770); });
  test::WritePicture(dir / "root/sound.jpg", 64, 48, ImageFormat::kRgb24, 0x336699);
  CutInHalf(dir / "root/cut.jpg");
  fs::create_directories(dir / "out");
  const std::string warning = "corvelle-cli: warning: damaged " + (dir / "root/cut.jpg") +
                              ": Premature end of JPEG file; Corrupt JPEG data: premature end "
                              "of data segment\n";
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    CliResult album = RunCli({"album", "--jobs", jobs, dir / "root"});
    EXPECT_EQ(album.exit_code, 0) << album.err;
    EXPECT_EQ(album.err, warning);
    EXPECT_TRUE(album.out.starts_with("1 folder, 3 pages, 2 thumbnails, 0 skipped in "))
        << album.out;
    EXPECT_TRUE(fs::exists(dir / "root/cut_thumb.jpg"));

    CliResult thumbs = RunCli({"thumbs", "--jobs", jobs, "--width", "120", "--height", "120",
                               "--output-folder", dir / "out", dir / "root/*.jpg"});
    EXPECT_EQ(thumbs.exit_code, 0) << thumbs.err;
    EXPECT_EQ(thumbs.err, warning);
    EXPECT_EQ(ReadBytes(dir / "out/cut_thumb.jpg"), ReadBytes(dir / "root/cut_thumb.jpg"));
  }
}

}  // namespace
}  // namespace corvelle
