// Runs the corvelle-cli program built with the tests (its path is the
// CORVELLE_CLI definition) and captures what it printed.
#pragma once

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/temp_dir.h"

namespace corvelle::test {

struct CliResult {
  int exit_code = -1;  // -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// Runs corvelle-cli with `args` and waits for it to end. A non-empty
// `working_folder` becomes its current directory, so that relative names
// appear in its output as given. Non-zero `seconds` end the program with
// SIGALRM once they have passed (exit code -1). Exit code 126 means the
// child could not be set up, 127 that the program could not be started.
inline CliResult RunCli(const std::vector<std::string>& args,
                        const std::string& working_folder = "", unsigned seconds = 0) {
  TempDir capture;
  const std::string out_path = capture / "out";
  const std::string err_path = capture / "err";
  const pid_t child = fork();
  if (child < 0) return {};
  if (child == 0) {
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    if (!working_folder.empty() && chdir(working_folder.c_str()) != 0) _exit(126);
    std::vector<char*> argv = {const_cast<char*>(CORVELLE_CLI)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    if (seconds > 0) alarm(seconds);  // a pending alarm lasts through exec
    execv(CORVELLE_CLI, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out_path), ReadFile(err_path)};
}

// Runs corvelle-cli with `args` on a new pseudo-terminal `columns` wide, as
// a person at a terminal would (TERM=xterm), and returns everything it
// printed there, standard output and standard error together, in `out`.
// The terminal turns each "\n" into "\r\n".
inline CliResult RunCliOnTerminal(const std::vector<std::string>& args, int columns) {
  winsize size{};
  size.ws_row = 24;
  size.ws_col = static_cast<unsigned short>(columns);
  int terminal = -1;
  const pid_t child = forkpty(&terminal, nullptr, nullptr, &size);
  if (child < 0) return {};
  if (child == 0) {
    setenv("TERM", "xterm", 1);
    std::vector<char*> argv = {const_cast<char*>(CORVELLE_CLI)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(CORVELLE_CLI, argv.data());
    _exit(127);
  }
  CliResult result;
  char buffer[4096];
  for (;;) {
    const ssize_t count = read(terminal, buffer, sizeof buffer);
    if (count > 0) {
      result.out.append(buffer, static_cast<std::size_t>(count));
    } else if (count < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the program has ended and closed its side
    }
  }
  close(terminal);
  int status = 0;
  waitpid(child, &status, 0);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// `out` with the seconds of a summary line ("in 0.4 s") written as "in T s",
// so that a test can compare the line whole.
inline std::string WithoutSeconds(const std::string& out) {
  return std::regex_replace(out, std::regex(" in [0-9]+\\.[0-9] s"), " in T s");
}

}  // namespace corvelle::test
