/*
 * Encoding runs into memory before the file is touched, so a codec error leaves the file as it
 * was; the bytes then go to ReplaceFileContents, and the same bytes are hashed.
 */
#include "image/save_replacing.h"

#include <string_view>
#include <vector>

#include "image/stream.h"
#include "platform/content_hash.h"

namespace corvelle {

std::uint64_t SaveReplacing(const Image& picture, const Codec& codec,
                            const std::string& file_name, const ReplaceOptions& options) {
  MemoryStream stream;
  codec.Write(picture, stream, {});
  const std::vector<std::uint8_t>& data = stream.Data();
  const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
  try {
    ReplaceFileContents(file_name, bytes, options);
    return ContentHash(bytes);
  } catch (const FileError& e) {
    // The system error code travels on with the new message.
    throw FileError("Cannot create file \"" + file_name + "\". " + SystemErrorText(e.code()),
                    e.code());
  }
}

}  // namespace corvelle
