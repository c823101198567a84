// Termination requests from outside the program (SIGTERM, SIGINT, SIGHUP)
// turned into bytes on a pipe, so that an event loop can watch the pipe and
// handle each request on its own thread instead of inside a signal handler.
#pragma once

namespace corvelle {

// For a program without an event loop: SIGTERM, SIGINT and SIGHUP delete the
// temporary files being written (see RemoveTemporaryFilesInFlight) and then
// end the process as the signal would have (exit status 128 + the signal's
// number). Not to be combined with a TerminationSignalPipe.
void RemoveTemporaryFilesOnTermination();

class TerminationSignalPipe {
 public:
  // Installs the handlers; the previous dispositions come back on
  // destruction. Only one instance may exist at a time. Throws
  // FileError when the pipe cannot be made.
  TerminationSignalPipe();
  ~TerminationSignalPipe();
  TerminationSignalPipe(const TerminationSignalPipe&) = delete;
  TerminationSignalPipe& operator=(const TerminationSignalPipe&) = delete;

  // The end to watch for reading; it never blocks.
  int read_descriptor() const { return read_fd_; }

  // Empties the pipe; true when at least one request was waiting.
  bool TakeRequests();

 private:
  int read_fd_ = -1;
  int write_fd_ = -1;
};

}  // namespace corvelle
