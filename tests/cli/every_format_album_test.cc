// An album of one picture of every format, made again with --incremental:
// every page, thumbnail and web copy is kept as it stands, in a site and in
// place.
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/format_samples.h"
#include "support/run_cli.h"
#include "support/temp_dir.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;
using test::CliResult;
using test::RunCli;

// Each file of `folder` with what tells a rewrite: its inode (a file
// replaced through a temporary has a new one) and its modification time.
using FileStamps = std::map<std::string, std::pair<ino_t, timespec>>;

FileStamps StampsOf(const std::string& folder) {
  FileStamps stamps;
  for (const auto& entry : fs::directory_iterator(folder)) {
    struct stat facts {};
    EXPECT_EQ(stat(entry.path().c_str(), &facts), 0) << entry.path();
    stamps[entry.path().filename()] = {facts.st_ino, facts.st_mtim};
  }
  return stamps;
}

bool SameStamp(const std::pair<ino_t, timespec>& a, const std::pair<ino_t, timespec>& b) {
  return a.first == b.first && a.second.tv_sec == b.second.tv_sec &&
         a.second.tv_nsec == b.second.tv_nsec;
}

struct Mode {
  const char* name;
  bool site;                         // the album goes to a site, else in place
  std::vector<std::string> options;  // besides --output
  std::size_t files;                 // that the album writes beside the pictures
};

class EveryFormatAlbum : public ::testing::TestWithParam<Mode> {};

TEST_P(EveryFormatAlbum, ASecondIncrementalRunKeepsEveryFile) {
  test::TempDir dir;
  const std::string source = dir / "pictures";
  fs::create_directory(source);
  test::WriteEveryFormat(source, 64, 48);
  const std::string album = GetParam().site ? dir / "site" : source;
  std::vector<std::string> args = {"album", source, "--incremental"};
  if (GetParam().site) args.insert(args.end(), {"--output", album});
  args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());

  const CliResult first = RunCli(args);
  ASSERT_EQ(first.exit_code, 0) << first.err;
  EXPECT_EQ(first.err, "");
  EXPECT_TRUE(first.out.starts_with("1 folder, 10 pages, 9 thumbnails, 0 skipped")) << first.out;
  const FileStamps before = StampsOf(album);
  EXPECT_EQ(before.size(), std::size(test::kEveryFormat) + GetParam().files);

  const CliResult second = RunCli(args);
  ASSERT_EQ(second.exit_code, 0) << second.err;
  EXPECT_TRUE(second.out.starts_with("1 folder, 0 pages, 0 thumbnails, 0 skipped")) << second.out;
  const FileStamps after = StampsOf(album);
  ASSERT_EQ(after.size(), before.size());
  for (const auto& [name, stamp] : before) {
    if (name == ".corvelle-manifest") continue;  // the record of the run
    ASSERT_TRUE(after.contains(name)) << name;
    EXPECT_TRUE(SameStamp(after.at(name), stamp)) << name << " was written again";
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, EveryFormatAlbum,
                         ::testing::Values(
                             // Per picture: its copy, page, thumbnail, sharp thumbnail and web
                             // copy; then the index and the record.
                             Mode{"site", true, {}, 9 * 4 + 2},
                             // Per picture: page and thumbnail, and a web copy for HEIC, HEIF and
                             // TIFF; then the index and the record.
                             Mode{"in_place", false, {"--all-formats"}, 9 * 2 + 3 + 2}),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace corvelle
