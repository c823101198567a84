#include "thumbs/thumbnail_names.h"

#include <cstdint>
#include <initializer_list>
#include <memory>

#include "image/registry.h"
#include "platform/paths.h"

namespace corvelle {

namespace {

// Attribute bits that a picture file may carry and still be taken.
constexpr std::uint32_t kAcceptedAttributes = kAttrReadOnly | kAttrArchive;

}  // namespace

std::string ThumbnailName(std::string_view picture, std::string_view suffix) {
  return WithoutExtension(picture) + std::string(suffix) + ThumbnailExtension(picture);
}

namespace {

bool HasExtension(std::string_view name, std::initializer_list<const char*> extensions) {
  const std::string extension = ExtensionOf(name);
  for (const char* candidate : extensions)
    if (SameTextAscii(extension, candidate)) return true;
  return false;
}

}  // namespace

std::string ThumbnailExtension(std::string_view picture) {
  // A format the registry only reads gets its thumbnail as JPEG.
  const std::shared_ptr<const Codec> codec = FindCodec(std::string(picture));
  if (codec && !codec->CanWrite()) return ".jpg";
  return ExtensionOf(picture);
}

bool BrowsersShow(std::string_view picture) {
  return !HasExtension(picture, {".heic", ".heif", ".tif", ".tiff"});
}

bool IsAnyPictureName(const std::string& name) {
  // The registry looks a name without an extension up whole (a file named
  // "jpg"); such a file could not be given a thumbnail name of its format.
  return !ExtensionOf(name).empty() && FindCodec(name) != nullptr;
}

bool IsAlbumThumbnail(std::string_view name) {
  return name.find(kThumbnailSuffix) != std::string_view::npos;
}

bool HasThumbnailSuffix(std::string_view path, std::string_view suffix) {
  return !suffix.empty() && WithoutExtension(FileNamePart(path)).ends_with(suffix);
}

bool IsPictureName(const std::string& name) {
  // The formats that came to the registry after the classic album are
  // passed over: a tree that holds such files keeps its album.
  return IsAnyPictureName(name) &&
         !HasExtension(name, {".png", ".webp", ".gif", ".heic", ".heif", ".avif", ".tif", ".tiff"});
}

bool IsPictureFile(const DirEntry& entry) {
  return (entry.attributes & ~kAcceptedAttributes) == 0 && IsPictureName(entry.name);
}

}  // namespace corvelle
