// Runs a step of a test in a forked child and passes the text it returned
// back through a pipe: the ground that the privilege, file-size and memory
// bounded children of the other helpers stand on.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace corvelle::test {

// Exit codes of a child whose step did not run to its end.
inline constexpr int kChildNotPrepared = 99;
inline constexpr int kChildStepThrew = 98;

struct ChildResult {
  int exit_code = -1;  // -1: the child did not exit normally
  std::string output;  // the text the step returned
  bool exited() const { return exit_code >= 0; }
};

// Forks a child that runs `prepare` (false: it exits kChildNotPrepared),
// then `step`, and writes the text the step returned to the parent; exit
// code 0 when all of it was written, kChildStepThrew when the step threw.
inline ChildResult OutputOfChild(const std::function<bool()>& prepare,
                                 const std::function<std::string()>& step) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return {-1, "(no pipe)"};
  const pid_t child = fork();
  if (child == 0) {
    close(pipe_ends[0]);
    int code = kChildNotPrepared;
    if (prepare()) {
      try {
        const std::string text = step();
        const ssize_t written = write(pipe_ends[1], text.data(), text.size());
        code = written == static_cast<ssize_t>(text.size()) ? 0 : 1;
      } catch (...) {
        code = kChildStepThrew;
      }
    }
    _exit(code);
  }
  close(pipe_ends[1]);
  ChildResult result;
  if (child < 0) {
    close(pipe_ends[0]);
    result.output = "(no child)";
    return result;
  }
  char buffer[256];
  ssize_t count;
  while ((count = read(pipe_ends[0], buffer, sizeof buffer)) > 0)
    result.output.append(buffer, static_cast<std::size_t>(count));
  close(pipe_ends[0]);
  int status = 0;
  if (waitpid(child, &status, 0) == child && WIFEXITED(status))
    result.exit_code = WEXITSTATUS(status);
  return result;
}

}  // namespace corvelle::test
