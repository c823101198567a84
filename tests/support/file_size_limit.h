// Runs a step of a test in a forked child whose files cannot grow past a
// given size (RLIMIT_FSIZE), so that a write that fails part of the way, as
// on a full disk, can be made on any machine. The child ignores SIGXFSZ, so
// the failing write returns EFBIG instead of ending it.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <functional>
#include <string>

#include "support/child_output.h"

namespace corvelle::test {

struct LimitedChildResult {
  bool exited = false;  // the child ran the step to its end
  std::string output;   // the text the step returned
};

// Runs `step` in a child that may write files of at most `limit` bytes and
// returns the text it returned.
inline LimitedChildResult OutputWithFileSizeLimit(rlim_t limit,
                                                  const std::function<std::string()>& step) {
  const ChildResult child = OutputOfChild(
      [limit] {
        signal(SIGXFSZ, SIG_IGN);
        const struct rlimit bound = {limit, limit};
        return setrlimit(RLIMIT_FSIZE, &bound) == 0;
      },
      step);
  return {child.exit_code == 0, child.output};
}

}  // namespace corvelle::test
