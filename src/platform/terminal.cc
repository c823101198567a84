/*
 * Answers from standard error's descriptor and TERM alone; a failed isatty or TIOCGWINSZ query
 * yields false or 0 rather than an error.
 */
#include "platform/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace corvelle {

bool StandardErrorIsSmartTerminal() {
  if (isatty(STDERR_FILENO) != 1) return false;
  const char* term = std::getenv("TERM");
  return term != nullptr && std::string_view(term) != "dumb";
}

int StandardErrorColumns() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

}  // namespace corvelle
