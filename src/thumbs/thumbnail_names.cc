#include "thumbs/thumbnail_names.h"

#include <cstdint>
#include <memory>

#include "image/registry.h"
#include "platform/paths.h"

namespace corvelle {

namespace {

// Attribute bits that a picture file may carry and still be taken.
constexpr std::uint32_t kAcceptedAttributes = kAttrReadOnly | kAttrArchive;

}  // namespace

std::string ThumbnailName(std::string_view picture, std::string_view suffix) {
  return WithoutExtension(picture) + std::string(suffix) + ExtensionOf(picture);
}

bool IsAlbumThumbnail(std::string_view name) {
  return name.find(kThumbnailSuffix) != std::string_view::npos;
}

bool HasThumbnailSuffix(std::string_view path, std::string_view suffix) {
  return !suffix.empty() && WithoutExtension(FileNamePart(path)).ends_with(suffix);
}

bool IsPictureName(const std::string& name) {
  // The registry looks a name without an extension up whole (a file named
  // "jpg"); such a file could not be given a thumbnail name of its format.
  if (ExtensionOf(name).empty()) return false;
  // A picture's thumbnail is written in its format: formats that are only
  // read are no pictures here.
  const std::shared_ptr<const Codec> codec = FindCodec(name);
  return codec != nullptr && codec->CanWrite();
}

bool IsPictureFile(const DirEntry& entry) {
  return (entry.attributes & ~kAcceptedAttributes) == 0 && IsPictureName(entry.name);
}

}  // namespace corvelle
