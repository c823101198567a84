// The user's configuration folder: which environment variable decides, what
// is created, and what a folder that cannot be made reports.
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/errors.h"
#include "platform/user_folders.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::Touch;

// Sets or unsets an environment variable for one scope.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~ScopedVariable() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

mode_t ModeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST(ProgramConfigFolder, XdgConfigHomeWinsAndMissingFoldersAreMadePrivate) {
  TempDir dir;
  ScopedVariable xdg("XDG_CONFIG_HOME", dir / "a/b/");
  ScopedVariable home("HOME", dir / "home");
  EXPECT_EQ(ProgramConfigFolder("corvelle"), dir / "a/b/corvelle");
  EXPECT_TRUE(fs::is_directory(dir / "a/b/corvelle"));
  for (const char* folder : {"a", "a/b", "a/b/corvelle"}) EXPECT_EQ(ModeOf(dir / folder), 0700u);
  EXPECT_FALSE(fs::exists(dir / "home"));

  // A second call finds the folder and leaves it as it is.
  chmod((dir / "a/b/corvelle").c_str(), 0755);
  EXPECT_EQ(ProgramConfigFolder("corvelle"), dir / "a/b/corvelle");
  EXPECT_EQ(ModeOf(dir / "a/b/corvelle"), 0755u);
}

TEST(ProgramConfigFolder, HomeDotConfigWhenXdgConfigHomeIsUnsetEmptyOrRelative) {
  for (const std::optional<std::string>& value :
       {std::optional<std::string>(), std::optional<std::string>(""),
        std::optional<std::string>("relative/config")}) {
    TempDir dir;
    ScopedVariable xdg("XDG_CONFIG_HOME", value);
    ScopedVariable home("HOME", dir.path());
    EXPECT_EQ(ProgramConfigFolder("corvelle"), dir / ".config/corvelle");
    EXPECT_TRUE(fs::is_directory(dir / ".config/corvelle"));
    EXPECT_FALSE(fs::exists("relative"));
  }
}

TEST(ProgramConfigFolder, ValuesAreTakenAsPlainPaths) {
  TempDir dir;
  const std::string odd = dir / "$(touch x) `id` ; * ~";
  ScopedVariable xdg("XDG_CONFIG_HOME", odd);
  EXPECT_EQ(ProgramConfigFolder("corvelle"), odd + "/corvelle");
  EXPECT_TRUE(fs::is_directory(odd + "/corvelle"));
  EXPECT_FALSE(fs::exists("x"));
  EXPECT_FALSE(fs::exists(dir / "x"));
}

TEST(ProgramConfigFolder, FolderThatCannotBeMadeIsNamed) {
  TempDir dir;
  Touch(dir / "file");
  for (const std::string& base : {dir / "file", dir / "file/below"}) {
    ScopedVariable xdg("XDG_CONFIG_HOME", base);
    try {
      ProgramConfigFolder("corvelle");
      ADD_FAILURE() << "no error for " << base;
    } catch (const FileError& error) {
      EXPECT_EQ(std::string(error.what()),
                "Cannot create folder \"" + base + "/corvelle\". Not a directory");
    }
  }
}

}  // namespace
}  // namespace corvelle
