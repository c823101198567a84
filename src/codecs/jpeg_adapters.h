// The glue between libjpeg and the JPEG codec: an error manager that takes
// libjpeg's fatal errors back to the codec, a libjpeg object that is released
// on every path, and a data source and destination over corvelle::Stream.
//
// libjpeg is C: a C++ exception must never unwind through its frames. A fatal
// error therefore leaves libjpeg by longjmp to a landing point set by
// JpegSession::Run, which throws only after the jump, outside every libjpeg
// frame. Our own callbacks (the stream adapters) catch what the stream
// throws and keep it in the error manager, so that the stream's own
// exception reaches the caller unchanged: the destination then leaves
// libjpeg the same way; the source ends the data there, as at the stream's
// end, and the session throws once libjpeg returns.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <string>
#include <type_traits>
#include <vector>

#include <jpeglib.h>

namespace corvelle {

class Stream;

// A jpeg_error_mgr filled like jpeg_std_error does, with three methods
// replaced: output_message formats the message into `message` and jumps to
// `jump`; error_exit calls output_message; emit_message counts warnings,
// keeps the text of each different one in `warnings` (the first
// kMostJpegWarnings), and passes trace messages at the trace level on to
// output_message. A C++ exception caught inside a callback is kept in
// `pending` and wins over libjpeg's text.
struct JpegErrorManager {
  jpeg_error_mgr pub;  // first: libjpeg knows only this part
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  std::exception_ptr pending;
  std::vector<std::string> warnings;
};
static_assert(std::is_standard_layout_v<JpegErrorManager>,
              "libjpeg's error manager pointer is cast back to JpegErrorManager");

// Damaged data can make libjpeg warn at every block; a few texts tell what
// is wrong.
inline constexpr std::size_t kMostJpegWarnings = 8;

// Fills `errors` and returns the part that libjpeg is given.
jpeg_error_mgr* InitJpegErrorManager(JpegErrorManager& errors);

// Throws what made libjpeg jump out: the stream's exception when a callback
// kept one, otherwise JpegError with libjpeg's formatted message.
[[noreturn]] void ThrowJpegError(const JpegErrorManager& errors);

// Runs `call` with a landing point for libjpeg's fatal errors and returns
// false when libjpeg jumped out of it. The jump skips destructors, so neither
// this frame nor `call` may hold anything that needs one while libjpeg runs.
template <typename Call>
bool RunWithLandingPoint(JpegErrorManager& errors, const Call& call) {
  if (setjmp(errors.jump) != 0) return false;
  call();
  return true;
}

// One libjpeg compression or decompression object with its error manager,
// alive for one read or one write and destroyed on every path.
template <typename Info, void (*Destroy)(Info*)>
class JpegSession {
 public:
  JpegSession() { info_.err = InitJpegErrorManager(errors_); }
  // Safe also when the object was never created: libjpeg only frees the
  // memory manager when there is one.
  ~JpegSession() { Destroy(&info_); }
  JpegSession(const JpegSession&) = delete;
  JpegSession& operator=(const JpegSession&) = delete;

  Info& info() { return info_; }

  // Runs `call`, which calls into libjpeg, and throws once libjpeg has been
  // left when it failed.
  template <typename Call>
  void Run(const Call& call) {
    if (!TryRun(call)) ThrowFailure();
  }

  // Runs `call` as Run does; false instead of the exception when libjpeg
  // failed or the stream threw.
  template <typename Call>
  bool TryRun(const Call& call) {
    return RunWithLandingPoint(errors_, call) && !errors_.pending;
  }

  // Throws the failure of the last TryRun that gave false.
  [[noreturn]] void ThrowFailure() const { ThrowJpegError(errors_); }

  // Whether that failure is the stream's own.
  bool StreamFailed() const { return errors_.pending != nullptr; }

  // The texts of the warnings that libjpeg gave so far (data cut short or
  // corrupt, which it reads past), each once, in the order given.
  const std::vector<std::string>& warnings() const { return errors_.warnings; }

 private:
  JpegErrorManager errors_{};
  Info info_{};
};

using JpegDecompression = JpegSession<jpeg_decompress_struct, jpeg_destroy_decompress>;
using JpegCompression = JpegSession<jpeg_compress_struct, jpeg_destroy_compress>;

// Gives `info` a JpegStreamSource that reads compressed data from `stream`
// at its position. Data that ends early, or a stream that fails (its
// exception kept for the session), is completed with an end-of-image
// marker. Call inside JpegSession::Run.
void UseStreamSource(j_decompress_ptr info, Stream& stream);

// Called once when the data of a source ends early, just before libjpeg is
// handed the made-up end-of-image marker: whatever libjpeg holds then came
// from the stream, and whatever it reads afterwards does not.
using DataEndCall = void (*)(j_decompress_ptr info, void* context);

// Has the source of `info` (given by UseStreamSource) make `call` with
// `context`; a null `call` makes none.
void SetDataEndCall(j_decompress_ptr info, DataEndCall call, void* context);

// Gives `info` a JpegStreamDestination that writes compressed data to
// `stream` at its position. Call inside JpegSession::Run.
void UseStreamDestination(j_compress_ptr info, Stream& stream);

}  // namespace corvelle
