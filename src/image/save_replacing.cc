#include "image/save_replacing.h"

#include <string_view>
#include <vector>

#include "image/stream.h"

namespace corvelle {

void SaveReplacing(const Image& picture, const Codec& codec, const std::string& file_name,
                   const ReplaceOptions& options) {
  MemoryStream stream;
  codec.Write(picture, stream, {});
  const std::vector<std::uint8_t>& bytes = stream.Data();
  try {
    ReplaceFileContents(
        file_name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
        options);
  } catch (const FileError& e) {
    throw FileError("Cannot create file \"" + file_name + "\". " + SystemErrorText(e.code()),
                    e.code());
  }
}

}  // namespace corvelle
