// Writing a picture file as a whole: the file is put in place in one step,
// so that a failure never leaves it half written.
#pragma once

#include <cstdint>
#include <string>

#include "image/codec.h"
#include "image/image.h"
#include "platform/file.h"

namespace corvelle {

// Encodes `picture` with `codec` into memory, then puts the bytes in place
// of `file_name` in one step (ReplaceFileContents with `options`: a new
// regular file renamed over the name, a link at the name replaced, never
// followed). After a failure the file is as it was, and a picture may be
// written over the file it was read from. A file that cannot be written
// fails with FileError `Cannot create file "NAME". REASON`, REASON the
// system's text; the codec's own errors travel on unchanged. Returns the
// ContentHash of the bytes written, for a record of the file.
std::uint64_t SaveReplacing(const Image& picture, const Codec& codec, const std::string& file_name,
                   const ReplaceOptions& options = {});

}  // namespace corvelle
