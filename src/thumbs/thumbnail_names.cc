#include "thumbs/thumbnail_names.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>

#include "image/registry.h"
#include "platform/paths.h"

namespace corvelle {

namespace {

// Attribute bits that a picture file may carry and still be taken.
constexpr std::uint32_t kAcceptedAttributes = kAttrReadOnly | kAttrArchive;

}  // namespace

std::string ThumbnailName(std::string_view picture, std::string_view suffix, bool transparent) {
  return WithoutExtension(picture) + std::string(suffix) + ThumbnailExtension(picture, transparent);
}

namespace {

bool HasExtension(std::string_view name, std::initializer_list<const char*> extensions) {
  const std::string extension = ExtensionOf(name);
  for (const char* candidate : extensions)
    if (SameTextAscii(extension, candidate)) return true;
  return false;
}

}  // namespace

namespace {

// Whether the registry reads `picture`'s format but does not write it.
bool IsReadOnlyFormat(std::string_view picture) {
  const std::shared_ptr<const Codec> codec = FindCodec(std::string(picture));
  return codec && !codec->CanWrite();
}

}  // namespace

std::string ThumbnailExtension(std::string_view picture, bool transparent) {
  if (!IsReadOnlyFormat(picture)) return ExtensionOf(picture);
  return transparent ? ".png" : ".jpg";
}

bool DeclaresTransparency(const std::string& path) {
  // Only a name without its own writer depends on the header; the others
  // (the classic album's JPEG and BMP among them) are never opened here.
  if (ExtensionOf(path).empty() || !IsReadOnlyFormat(path)) return false;
  const std::optional<ImageHeader> header = FindCodec(path)->ReadFileHeader(path);
  return header && header->transparent;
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
  return (entry.attributes & ~kAcceptedAttributes) == 0 && IsAnyPictureName(entry.name);
}

}  // namespace corvelle
