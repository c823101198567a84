/*
 * Handles SIGTERM, SIGINT and SIGHUP in two ways. TerminationSignalPipe makes a non-blocking pipe,
 * publishes its write end to a handler that writes each signal's number as one byte, and restores
 * the saved actions on destruction; the owner watches read_descriptor and drains it with
 * TakeRequests. RemoveTemporaryFilesOnTermination instead cleans up in the handler and re-raises.
 */
#include "platform/termination_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

#include "platform/errors.h"
#include "platform/file.h"

namespace corvelle {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Written by the handler; a plain int so that reading it there is
// async-signal-safe.
volatile sig_atomic_t signal_write_fd = -1;
// Slot i keeps the earlier action of kSignals[i] for the destructor.
struct sigaction previous_actions[std::size(kSignals)];

void OnTerminationSignal(int signal_number) {
  int saved_errno = errno;
  unsigned char byte = static_cast<unsigned char>(signal_number);
  // A full pipe already holds a request; losing this byte loses nothing.
  [[maybe_unused]] ssize_t written = write(signal_write_fd, &byte, 1);
  errno = saved_errno;
}

void OnTerminationRemoveTemporaries(int signal_number) {
  RemoveTemporaryFilesInFlight();
  signal(signal_number, SIG_DFL);
  // With the default action back, raising the signal again ends the process as the signal would
  // have.
  raise(signal_number);
}

}  // namespace

void RemoveTemporaryFilesOnTermination() {
  struct sigaction action = {};
  action.sa_handler = OnTerminationRemoveTemporaries;
  sigemptyset(&action.sa_mask);
  for (int signal_number : kSignals) sigaddset(&action.sa_mask, signal_number);
  action.sa_flags = SA_RESTART;
  for (int signal_number : kSignals) sigaction(signal_number, &action, nullptr);
}

TerminationSignalPipe::TerminationSignalPipe() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    int code = errno;
    throw FileError(FileErrorText(code), code);
  }
  read_fd_ = fds[0];
  write_fd_ = fds[1];
  // Set before the handlers are installed, so an early signal already finds the descriptor.
  signal_write_fd = write_fd_;

  struct sigaction action = {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    sigaction(kSignals[i], &action, &previous_actions[i]);
  }
}

TerminationSignalPipe::~TerminationSignalPipe() {
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    sigaction(kSignals[i], &previous_actions[i], nullptr);
  }
  signal_write_fd = -1;
  close(read_fd_);
  close(write_fd_);
}

bool TerminationSignalPipe::TakeRequests() {
  bool any = false;
  unsigned char buffer[64];
  ssize_t count;
  // The empty non-blocking pipe ends the loop with EAGAIN; EINTR alone retries.
  while ((count = read(read_fd_, buffer, sizeof buffer)) > 0 ||
         (count < 0 && errno == EINTR)) {
    if (count > 0) any = true;
  }
  return any;
}

}  // namespace corvelle
