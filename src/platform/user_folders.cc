#include "platform/user_folders.h"

#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/errors.h"
#include "platform/file.h"
#include "platform/paths.h"

namespace corvelle {
namespace {

std::string NonEmptyVariable(const char* name) {
  const char* value = getenv(name);
  return value ? std::string(value) : std::string();
}

std::string HomeFolder() {
  std::string home = NonEmptyVariable("HOME");
  if (!home.empty()) return home;
  std::vector<char> buffer(16384);
  passwd entry;
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && found->pw_dir[0] != '\0')
    return found->pw_dir;
  throw Error("Cannot find the home folder: HOME is not set");
}

// mkdir -p: each missing folder of `path` is made with `mode`; folders that
// exist already are left as they are.
void CreateFolderPath(const std::string& path, mode_t mode) {
  std::string::size_type end = 0;
  while (end != std::string::npos) {
    end = path.find('/', end + 1);
    const std::string part = path.substr(0, end);
    if (mkdir(part.c_str(), mode) == 0) continue;
    int code = errno;
    struct stat st;
    if (code == EEXIST) {
      if (stat(part.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
      code = ENOTDIR;
    }
    throw FileError("Cannot create folder \"" + path + "\". " + SystemErrorText(code), code);
  }
}

}  // namespace

std::string ProgramConfigFolder(std::string_view program) {
  std::string base = NonEmptyVariable("XDG_CONFIG_HOME");
  // The XDG rule: a relative value is invalid and is ignored.
  if (base.empty() || base.front() != '/') base = JoinPath(HomeFolder(), ".config");
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  const std::string folder = JoinPath(base, program);
  CreateFolderPath(folder, 0700);
  return folder;
}

}  // namespace corvelle
