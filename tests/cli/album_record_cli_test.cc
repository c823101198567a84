// corvelle-cli album and what it can be trusted with: pruning named in the
// summary, warnings for folders left out, write errors that name the file.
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
using test::RunCli;
using test::TempDir;
using test::WriteFile;

// The sample picture is found through CORVELLE_SOURCE_DIR, so the tests do not depend on the
// folder they are run from.
const std::string kSample = std::string(CORVELLE_SOURCE_DIR) + "/examples/photos/Harbour.jpg";

class AlbumRecordCli : public ::testing::Test {
 protected:
  // Each test starts from a new temporary folder with an empty root folder and two small
  // templates. The index template holds only the folders and thumbnails tables, and the picture
  // template holds only the picture.
  AlbumRecordCli() {
    fs::create_directories(dir / "root");
    WriteFile(dir / "index.tpl", "<#FOLDERS><#THUMBSTABLE>");
    WriteFile(dir / "picture.tpl", "<#PICTURE>");
  }
  // Builds the long-form arguments with the root and both templates already given, then appends
  // the test's own options, so each test names only what it changes.
  CliResult Album(std::vector<std::string> options) {
    std::vector<std::string> args = {"album", dir / "root", "--index-template", dir / "index.tpl",
                                     "--picture-template", dir / "picture.tpl"};
    args.insert(args.end(), options.begin(), options.end());
    return RunCli(args);
  }
  TempDir dir;
};

TEST_F(AlbumRecordCli, PruningRemovesWhatIsGoneAndSaysHowMuch) {
  fs::copy_file(kSample, dir / "root/a.jpg");
  fs::copy_file(kSample, dir / "root/b.jpg");
  // The first incremental run has to succeed, because it leaves the record that the pruning run
  // compares against.
  ASSERT_EQ(Album({"--incremental"}).exit_code, 0);
  fs::remove(dir / "root/b.jpg");
  const CliResult run = Album({"--incremental", "--prune"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // WithoutSeconds turns the elapsed time into "T". The two removed files are b.html and
  // b_thumb.jpg, as the checks below confirm. No thumbnails are made because a's thumbnail is
  // kept.
  EXPECT_EQ(test::WithoutSeconds(run.out),
            "1 folder, 1 page, 0 thumbnails, 0 skipped, 2 removed in T s\nDone\n");
  EXPECT_FALSE(fs::exists(dir / "root/b.html"));
  EXPECT_FALSE(fs::exists(dir / "root/b_thumb.jpg"));
  EXPECT_TRUE(fs::exists(dir / "root/a_thumb.jpg"));
}

TEST_F(AlbumRecordCli, AFolderOutsideTheTreeIsLeftOutWithAWarning) {
  fs::create_directories(dir / "elsewhere");
  // The link sits inside root but points to a folder outside the album tree.
  fs::create_directory_symlink(dir / "elsewhere", dir / "root/link");
  const CliResult run = Album({});
  EXPECT_EQ(run.exit_code, 0);
  // The warning names the link as given and its target as fs::canonical resolves it. The resolved
  // target can differ from the temporary path when that path itself goes through links.
  EXPECT_EQ(run.err, "corvelle-cli: warning: left out " + (dir / "root/link") +
                         ": a link to a folder outside the album (" +
                         fs::canonical(dir / "elsewhere").string() + ")\n");
  // Nothing is written into the linked folder.
  EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
}

TEST_F(AlbumRecordCli, APageThatCannotBeWrittenIsNamed) {
  // A folder standing where index.html should go makes the page unwritable, so the run fails with
  // exit code 1 and names the path.
  fs::create_directories(dir / "root/index.html");
  const CliResult run = Album({});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err,
            "corvelle-cli: Cannot write \"" + (dir / "root/index.html") + "\": File access denied\n");
}

}  // namespace
}  // namespace corvelle
