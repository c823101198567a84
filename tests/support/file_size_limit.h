// Runs a step of a test in a forked child whose files cannot grow past a
// given size (RLIMIT_FSIZE), so that a write that fails part of the way, as
// on a full disk, can be made on any machine. The child ignores SIGXFSZ, so
// the failing write returns EFBIG instead of ending it.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace corvelle::test {

struct LimitedChildResult {
  bool exited = false;  // the child ran the step to its end
  std::string output;   // the text the step returned
};

// Runs `step` in a child that may write files of at most `limit` bytes and
// returns the text it returned.
inline LimitedChildResult OutputWithFileSizeLimit(rlim_t limit,
                                                  const std::function<std::string()>& step) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return {false, "(no pipe)"};
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    signal(SIGXFSZ, SIG_IGN);
    const struct rlimit rl = {limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &rl) != 0) _exit(99);
    std::string text;
    try {
      text = step();
    } catch (...) {
      _exit(98);
    }
    const ssize_t written = write(pipe_ends[1], text.data(), text.size());
    _exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  close(pipe_ends[1]);
  LimitedChildResult result;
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
  result.exited = waitpid(child, &status, 0) == child && WIFEXITED(status) &&
                  WEXITSTATUS(status) == 0;
  return result;
}

}  // namespace corvelle::test
