/*
 * Standalone queries of the running system with no shared state: working directory, own executable
 * path, usable processors, a fixed screen resolution, the SIGXFSZ disposition and local-time text.
 */
#include "platform/system.h"

#include <signal.h>
#include <sched.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <memory>
#include <thread>

#include "platform/file.h"

namespace corvelle {

int ScreenDpi() { return 96; }

std::string CurrentDirectory() {
  // With a null buffer getcwd allocates one of the needed length, which free releases on every
  // path.
  std::unique_ptr<char, decltype(&free)> path(getcwd(nullptr, 0), &free);
  if (!path) {
    int code = errno;
    throw FileError(FileErrorText(code), code);
  }
  return path.get();
}

int AvailableCores() {
  // The affinity mask, not the machine's count: a container or taskset may
  // give this process fewer processors than the machine has.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  // hardware_concurrency gives 0 when it cannot tell, so the result is never below 1.
  const unsigned reported = std::thread::hardware_concurrency();
  return reported > 0 ? static_cast<int>(reported) : 1;
}

std::string ExecutablePath() {
  std::unique_ptr<char, decltype(&free)> path(realpath("/proc/self/exe", nullptr), &free);
  return path ? std::string(path.get()) : std::string();
}

void ReportFileSizeLimitAsError() { ::signal(SIGXFSZ, SIG_IGN); }

std::string LocalTimeText(std::int64_t nanoseconds) {
  const std::time_t seconds = static_cast<std::time_t>(nanoseconds / 1'000'000'000);
  std::tm local{};
  if (!localtime_r(&seconds, &local)) return {};
  char text[64];
  // tm_year counts from 1900 and tm_mon from 0, hence the two additions; the 19 characters fit the
  // 64-byte buffer easily.
  std::snprintf(text, sizeof text, "%04d:%02d:%02d %02d:%02d:%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

}  // namespace corvelle
