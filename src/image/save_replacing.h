// Writing a picture file as a whole: the commands that produce one file
// never leave it half written.
#pragma once

#include <string>

#include "image/codec.h"
#include "image/image.h"

namespace corvelle {

// Encodes `picture` with `codec` into memory, then puts the bytes in place
// of `file_name` in one step (a temporary file renamed over it). After a
// failure the file is as it was, and a picture may be written over the file
// it was read from.
void SaveReplacing(const Image& picture, const Codec& codec, const std::string& file_name);

}  // namespace corvelle
