// The message of the exception an action throws, so that a test can compare
// error texts in one line.
#pragma once

#include <string>
#include <utility>

#include "platform/errors.h"

namespace corvelle::test {

// The text of the `E` that `action` throws, or "(no error)". Exceptions of
// other types pass through.
template <typename E = Error, typename F>
std::string ErrorOf(F&& action) {
  try {
    std::forward<F>(action)();
  } catch (const E& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace corvelle::test
