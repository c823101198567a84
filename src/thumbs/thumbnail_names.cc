#include "thumbs/thumbnail_names.h"

#include <cstdint>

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
  const std::string extension = ExtensionOf(name);
  if (extension.empty() || FindCodec(name) == nullptr) return false;
  // The registry also reads PNG, WebP and GIF files, which the album and
  // the thumbs command do not take: a tree that holds them keeps its album
  // as before.
  for (const char* passed_over : {".PNG", ".WEBP", ".GIF"})
    if (SameTextAscii(extension, passed_over)) return false;
  return true;
}

bool IsPictureFile(const DirEntry& entry) {
  return (entry.attributes & ~kAcceptedAttributes) == 0 && IsPictureName(entry.name);
}

}  // namespace corvelle
