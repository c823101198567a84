// The errors of Corvelle. Every error is an exception that carries only the
// message text the user sees; `Error` is their one root, and each family
// below is one that a caller tells apart.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace corvelle {

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// A file or stream that cannot be opened, created, read or written. The
// message is the short cause ("File access denied", "Disk full", ...) or a
// sentence naming the file; `code` is the errno, or 0 when none applies;
// `path`, when set, the file that a short cause is about, for callers that
// name it.
class FileError : public Error {
 public:
  explicit FileError(const std::string& message, int code = 0, std::string path = {})
      : Error(message), code_(code), path_(std::move(path)) {}
  int code() const { return code_; }
  const std::string& path() const { return path_; }

 private:
  int code_;
  std::string path_;
};

}  // namespace corvelle
