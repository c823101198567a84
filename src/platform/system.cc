#include "platform/system.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/file.h"

namespace corvelle {

int ScreenDpi() { return 96; }

std::string CurrentDirectory() {
  std::unique_ptr<char, decltype(&free)> path(getcwd(nullptr, 0), &free);
  if (!path) {
    int code = errno;
    throw FileError(FileErrorText(code), code);
  }
  return path.get();
}

std::string ExecutablePath() {
  std::unique_ptr<char, decltype(&free)> path(realpath("/proc/self/exe", nullptr), &free);
  return path ? std::string(path.get()) : std::string();
}

void ReportFileSizeLimitAsError() { ::signal(SIGXFSZ, SIG_IGN); }

}  // namespace corvelle
