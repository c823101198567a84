// Runs a step of a test in a forked child whose memory and time are bounded,
// so that a test can show that something ends quickly and small without
// putting the test program at risk when it does not.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvelle::test {

struct BoundedResult {
  bool finished = false;  // the step returned within its bounds
  std::string output;     // the text it returned
};

// Whether the address space can be bounded: the sanitizers reserve far more
// of it than any bound a test would set.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kCanBoundAddressSpace = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kCanBoundAddressSpace = false;
#else
inline constexpr bool kCanBoundAddressSpace = true;
#endif
#else
inline constexpr bool kCanBoundAddressSpace = true;
#endif

// Runs `step` in a child limited to `address_space` bytes (where that can be
// bounded) and killed after `seconds`. An exception the step throws becomes
// its output, "threw: " and its text.
inline BoundedResult RunBounded(const std::function<std::string()>& step,
                                std::uint64_t address_space, unsigned seconds) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return {false, "(no pipe)"};
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    if (kCanBoundAddressSpace) {
      const rlimit limit{address_space, address_space};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(2);
    }
    alarm(seconds);
    std::string text;
    try {
      text = step();
    } catch (const std::exception& error) {
      text = std::string("threw: ") + error.what();
    }
    const ssize_t written = write(pipe_ends[1], text.data(), text.size());
    _exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  close(pipe_ends[1]);
  BoundedResult result;
  if (child < 0) {
    close(pipe_ends[0]);
    result.output = "(no child)";
    return result;
  }
  char buffer[256];
  ssize_t count;
  while ((count = read(pipe_ends[0], buffer, sizeof buffer)) > 0)
    result.output.append(buffer, count);
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  result.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}

}  // namespace corvelle::test
