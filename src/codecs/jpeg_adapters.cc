#include "codecs/jpeg_adapters.h"

#include <algorithm>

#include <jerror.h>

#include "codecs/jpeg_codec.h"
#include "image/stream.h"

namespace corvelle {

namespace {

constexpr std::size_t kBufferSize = 4096;

JpegErrorManager& ErrorsOf(j_common_ptr info) {
  return *reinterpret_cast<JpegErrorManager*>(info->err);
}

// Formats the current message and leaves libjpeg; never returns.
void OutputMessage(j_common_ptr info) {
  JpegErrorManager& errors = ErrorsOf(info);
  (*info->err->format_message)(info, errors.message);
  std::longjmp(errors.jump, 1);
}

void ErrorExit(j_common_ptr info) { (*info->err->output_message)(info); }

// Keeps the text of the current warning unless it was kept before. Nothing
// may leave this function but by returning: it runs inside libjpeg.
void KeepWarning(j_common_ptr info) noexcept {
  JpegErrorManager& errors = ErrorsOf(info);
  if (errors.warnings.size() >= kMostJpegWarnings) return;
  char text[JMSG_LENGTH_MAX];
  (*info->err->format_message)(info, text);
  try {
    if (std::find(errors.warnings.begin(), errors.warnings.end(), text) == errors.warnings.end())
      errors.warnings.emplace_back(text);
  } catch (...) {
    // Without memory for its text the warning goes untold; the picture is
    // read all the same.
  }
}

// Warnings (level < 0) are counted and kept, and never stop a read.
void EmitMessage(j_common_ptr info, int level) {
  jpeg_error_mgr* err = info->err;
  if (level < 0) {
    ++err->num_warnings;
    KeepWarning(info);
  } else if (level <= err->trace_level) {
    (*err->output_message)(info);
  }
}

// Keeps the exception being handled for the codec to rethrow. Must be called
// from a catch handler.
void KeepPendingException(j_common_ptr info) {
  ErrorsOf(info).pending = std::current_exception();
}

struct JpegStreamSource {
  jpeg_source_mgr pub;  // first: libjpeg knows only this part
  Stream* stream;
  JOCTET* buffer;
  boolean start_of_file;
  boolean ended;  // the stream is not read again
  DataEndCall data_end_call;
  void* data_end_context;
};

JpegStreamSource& SourceOf(j_decompress_ptr info) {
  return *reinterpret_cast<JpegStreamSource*>(info->src);
}

void InitSource(j_decompress_ptr info) { SourceOf(info).start_of_file = TRUE; }

// Reads the next block and returns its size; 0 also when the stream threw
// (kept as pending).
std::size_t ReadBlock(j_decompress_ptr info) noexcept {
  JpegStreamSource& source = SourceOf(info);
  try {
    return source.stream->Read(source.buffer, kBufferSize);
  } catch (...) {
    KeepPendingException(reinterpret_cast<j_common_ptr>(info));
    return 0;
  }
}

// Never suspends: data that ends early is completed with an end-of-image
// marker so that libjpeg finishes the picture from what it had. A stream
// failure ends the data in the same way (the session throws it afterwards),
// so that what libjpeg read before it is told apart from what it reads
// after it by the data-end call alone.
boolean FillInputBuffer(j_decompress_ptr info) {
  JpegStreamSource& source = SourceOf(info);
  std::size_t count = source.ended ? 0 : ReadBlock(info);
  if (count == 0) {
    if (source.start_of_file) ERREXIT(info, JERR_INPUT_EMPTY);
    if (!source.ended && source.data_end_call != nullptr)
      source.data_end_call(info, source.data_end_context);
    source.ended = TRUE;
    WARNMS(info, JWRN_JPEG_EOF);
    source.buffer[0] = 0xFF;
    source.buffer[1] = JPEG_EOI;
    count = 2;
  }
  source.pub.next_input_byte = source.buffer;
  source.pub.bytes_in_buffer = count;
  source.start_of_file = FALSE;
  return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count) {
  if (count <= 0) return;
  jpeg_source_mgr& pub = SourceOf(info).pub;
  while (count > static_cast<long>(pub.bytes_in_buffer)) {
    count -= static_cast<long>(pub.bytes_in_buffer);
    (*pub.fill_input_buffer)(info);
  }
  pub.next_input_byte += count;
  pub.bytes_in_buffer -= static_cast<std::size_t>(count);
}

void TermSource(j_decompress_ptr) {}

struct JpegStreamDestination {
  jpeg_destination_mgr pub;  // first: libjpeg knows only this part
  Stream* stream;
  JOCTET* buffer;
};

JpegStreamDestination& DestinationOf(j_compress_ptr info) {
  return *reinterpret_cast<JpegStreamDestination*>(info->dest);
}

void InitDestination(j_compress_ptr info) {
  JpegStreamDestination& destination = DestinationOf(info);
  destination.buffer = static_cast<JOCTET*>((*info->mem->alloc_small)(
      reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE, kBufferSize * sizeof(JOCTET)));
  destination.pub.next_output_byte = destination.buffer;
  destination.pub.free_in_buffer = kBufferSize;
}

// Writes the buffer's first `count` bytes; false when the stream threw (kept
// as pending). The handler is closed before the caller leaves libjpeg.
bool WriteBlock(j_compress_ptr info, std::size_t count) noexcept {
  JpegStreamDestination& destination = DestinationOf(info);
  try {
    destination.stream->WriteBuffer(destination.buffer, count);
    return true;
  } catch (...) {
    KeepPendingException(reinterpret_cast<j_common_ptr>(info));
    return false;
  }
}

// Never suspends.
boolean EmptyOutputBuffer(j_compress_ptr info) {
  JpegStreamDestination& destination = DestinationOf(info);
  if (!WriteBlock(info, kBufferSize)) ERREXIT(info, JERR_FILE_WRITE);
  destination.pub.next_output_byte = destination.buffer;
  destination.pub.free_in_buffer = kBufferSize;
  return TRUE;
}

// Writes what is left; the stream is neither flushed nor closed.
void TermDestination(j_compress_ptr info) {
  const std::size_t count = kBufferSize - DestinationOf(info).pub.free_in_buffer;
  if (count > 0 && !WriteBlock(info, count)) ERREXIT(info, JERR_FILE_WRITE);
}

}  // namespace

jpeg_error_mgr* InitJpegErrorManager(JpegErrorManager& errors) {
  jpeg_std_error(&errors.pub);
  errors.pub.output_message = OutputMessage;
  errors.pub.error_exit = ErrorExit;
  errors.pub.emit_message = EmitMessage;
  errors.message[0] = '\0';
  errors.pending = nullptr;
  errors.warnings.clear();
  return &errors.pub;
}

void ThrowJpegError(const JpegErrorManager& errors) {
  if (errors.pending) std::rethrow_exception(errors.pending);
  throw JpegError(errors.message);
}

// The structure and its buffer come from libjpeg's permanent pool and are
// reused when the object is given a source again.
void UseStreamSource(j_decompress_ptr info, Stream& stream) {
  if (info->src == nullptr) {
    auto common = reinterpret_cast<j_common_ptr>(info);
    auto* source = static_cast<JpegStreamSource*>(
        (*info->mem->alloc_small)(common, JPOOL_PERMANENT, sizeof(JpegStreamSource)));
    source->buffer = static_cast<JOCTET*>(
        (*info->mem->alloc_small)(common, JPOOL_PERMANENT, kBufferSize * sizeof(JOCTET)));
    info->src = &source->pub;
  }
  JpegStreamSource& source = SourceOf(info);
  source.pub.init_source = InitSource;
  source.pub.fill_input_buffer = FillInputBuffer;
  source.pub.skip_input_data = SkipInputData;
  source.pub.resync_to_restart = jpeg_resync_to_restart;
  source.pub.term_source = TermSource;
  source.pub.next_input_byte = nullptr;
  source.pub.bytes_in_buffer = 0;
  source.stream = &stream;
  source.start_of_file = TRUE;
  source.ended = FALSE;
  source.data_end_call = nullptr;
  source.data_end_context = nullptr;
}

void SetDataEndCall(j_decompress_ptr info, DataEndCall call, void* context) {
  if (info->src == nullptr) return;
  JpegStreamSource& source = SourceOf(info);
  source.data_end_call = call;
  source.data_end_context = context;
}

// The structure comes from libjpeg's permanent pool; its buffer is made for
// each image by InitDestination.
void UseStreamDestination(j_compress_ptr info, Stream& stream) {
  if (info->dest == nullptr) {
    auto* destination = static_cast<JpegStreamDestination*>((*info->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(JpegStreamDestination)));
    info->dest = &destination->pub;
  }
  JpegStreamDestination& destination = DestinationOf(info);
  destination.pub.init_destination = InitDestination;
  destination.pub.empty_output_buffer = EmptyOutputBuffer;
  destination.pub.term_destination = TermDestination;
  destination.stream = &stream;
  destination.buffer = nullptr;
}

}  // namespace corvelle
