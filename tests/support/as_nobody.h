// Runs a step of a test as the unprivileged user and group nobody (65534),
// so that file permissions bind even when the tests run as root. A test
// started by any other user keeps its own ids: permissions bind for it
// anyway.
//
// RunAsNobody and its kin run the step in a forked child that becomes nobody
// for good (no supplementary groups either). AsNobody switches only the
// effective ids of this process for as long as it lives, for a step that
// must run here (a window's destructor, say).
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "support/child_output.h"
#include "support/error_of.h"

namespace corvelle::test {

inline constexpr int kNobody = 65534;

// Exit codes of a child whose step did not run to its end.
inline constexpr int kCannotBecomeNobody = kChildNotPrepared;
inline constexpr int kStepThrew = kChildStepThrew;

namespace as_nobody_detail {

inline bool BecomeNobody() {
  if (geteuid() != 0) return true;
  return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0;
}

// Forks a child that becomes nobody, runs `body` and exits with the code it
// returned. Returns the child's id, or -1.
inline pid_t Fork(const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    int code = kCannotBecomeNobody;
    if (BecomeNobody()) {
      try {
        code = body();
      } catch (...) {
        code = kStepThrew;
      }
    }
    _exit(code);
  }
  return child;
}

inline int Wait(pid_t child) {
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace as_nobody_detail

// Runs `step` as nobody; the child's exit code is the value `step` returned.
inline ChildResult RunAsNobody(const std::function<int()>& step) {
  const pid_t child = as_nobody_detail::Fork(step);
  if (child < 0) return {-1, "(no child)"};
  return {as_nobody_detail::Wait(child), ""};
}

// Runs `step` as nobody and returns the text it returned, passed back through
// a pipe, with exit code 0 when the step ran to its end.
inline ChildResult OutputAsNobody(const std::function<std::string()>& step) {
  return OutputOfChild(as_nobody_detail::BecomeNobody, step);
}

// Runs `action` as nobody; the output is the text of the `E` it threw, or
// "(no error)".
template <typename E = Error>
ChildResult ErrorAsNobody(const std::function<void()>& action) {
  return OutputAsNobody([&] { return ErrorOf<E>(action); });
}

// While it lives, file access is checked as for nobody when the tests run
// as root; the old effective ids come back at the end.
class AsNobody {
 public:
  AsNobody() : was_root_(geteuid() == 0), group_(getegid()) {
    switched_ = !was_root_ || (setegid(kNobody) == 0 && seteuid(kNobody) == 0);
  }
  ~AsNobody() {
    if (!was_root_) return;
    [[maybe_unused]] int user = seteuid(0);
    [[maybe_unused]] int group = setegid(group_);
  }
  AsNobody(const AsNobody&) = delete;
  AsNobody& operator=(const AsNobody&) = delete;

  // False when the switch failed; file access is then checked as before.
  bool switched() const { return switched_; }

 private:
  bool was_root_;
  gid_t group_;
  bool switched_ = false;
};

}  // namespace corvelle::test
