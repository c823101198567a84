// The general exception class that every error of Corvelle derives from.
// An exception carries only the message text that the user sees.
#pragma once

#include <stdexcept>
#include <string>

namespace corvelle {

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

// A file that cannot be opened, created, read or written. The message is the
// short cause ("File access denied", "Disk full", ...); `code` is the errno.
class EInOutError : public Exception {
 public:
  EInOutError(const std::string& message, int code) : Exception(message), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

}  // namespace corvelle
