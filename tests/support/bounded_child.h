// Runs a step of a test in a forked child whose memory and time are bounded,
// so that a test can show that something ends quickly and small without
// putting the test program at risk when it does not.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

#include "support/child_output.h"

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
  const ChildResult child = OutputOfChild(
      [&] {
        const rlimit limit{address_space, address_space};
        if (kCanBoundAddressSpace && setrlimit(RLIMIT_AS, &limit) != 0) return false;
        alarm(seconds);
        return true;
      },
      [&] {
        try {
          return step();
        } catch (const std::exception& error) {
          return std::string("threw: ") + error.what();
        }
      });
  return {child.exit_code == 0, child.output};
}

}  // namespace corvelle::test
