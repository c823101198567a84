/*
 * Finds the user's settings folder by the XDG rules, falling back from XDG_CONFIG_HOME to the home
 * folder, taken from HOME or else the password database, and creates it.
 */
#include "platform/user_folders.h"

#include <vector>

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/directory.h"
#include "platform/errors.h"
#include "platform/paths.h"

namespace corvelle {
namespace {

// Gives "" both when the variable is unset and when it is empty, so callers test empty() alone.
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

}  // namespace

std::string ProgramConfigFolder(std::string_view program) {
  std::string base = NonEmptyVariable("XDG_CONFIG_HOME");
  // The XDG rule: a relative value is invalid and is ignored.
  if (base.empty() || base.front() != '/') base = JoinPath(HomeFolder(), ".config");
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  const std::string folder = JoinPath(base, program);
  CreateFolders(folder, 0700);
  return folder;
}

}  // namespace corvelle
