#include "image/registry.h"

#include <mutex>
#include <vector>

#include "image/errors.h"
#include "image/palettes.h"
#include "platform/paths.h"

namespace corvelle {
namespace {

struct RegisteredCodec {
  RegisteredFormat format;
  std::shared_ptr<const Codec> codec;
};

// The registry is filled at start-up and read afterwards; the lock keeps a
// late registration from racing a look-up on another thread.
std::mutex registry_lock;
std::vector<RegisteredCodec> registry;

// Nesting count of InitializeImageLayer, so that an inner set-up scope does
// not tear down what an outer one still uses.
std::mutex layer_lock;
int layer_users = 0;

}  // namespace

void RegisterCodec(const std::string& extension, const std::string& description,
                   std::shared_ptr<const Codec> codec) {
  std::lock_guard lock(registry_lock);
  registry.push_back({{AsciiUpper(extension), description}, std::move(codec)});
}

std::vector<RegisteredFormat> RegisteredFormats() {
  std::lock_guard lock(registry_lock);
  std::vector<RegisteredFormat> formats;
  for (const RegisteredCodec& entry : registry) formats.push_back(entry.format);
  return formats;
}

std::shared_ptr<const Codec> FindCodec(const std::string& file_name) {
  std::string ext = ExtensionOf(file_name);
  // A name without extension is looked up whole, so "jpg" works as a key.
  std::string key = ext.empty() ? file_name : ext.substr(1);
  std::lock_guard lock(registry_lock);
  for (const RegisteredCodec& entry : registry)
    if (SameTextAscii(entry.format.extension, key)) return entry.codec;
  return nullptr;
}

std::shared_ptr<const Codec> CodecForFile(const std::string& file_name) {
  if (std::shared_ptr<const Codec> codec = FindCodec(file_name)) return codec;
  throw ImageError("Graphic files of " + ExtensionOf(file_name) +
                   " format are not supported or not registered");
}

void LoadImageFile(const std::string& file_name, Image& image, const ProgressEvent& progress) {
  CodecForFile(file_name)->ReadFile(file_name, image, progress);
}

ReadResult LoadImageFile(const std::string& file_name, Image& image, const ReadOptions& options,
                           const ProgressEvent& progress) {
  return CodecForFile(file_name)->ReadPictureFile(file_name, image, options, progress);
}

void SaveImageFile(const Image& image, const std::string& file_name,
                   const ProgressEvent& progress) {
  CodecForFile(file_name)->WriteFile(image, file_name, progress);
}

void InitializeImageLayer() {
  std::lock_guard lock(layer_lock);
  if (layer_users++ == 0) BuildDefaultPalettes();
}

void FinalizeImageLayer() {
  std::lock_guard lock(layer_lock);
  if (layer_users == 0 || --layer_users > 0) return;
  {
    std::lock_guard registry_guard(registry_lock);
    registry.clear();
    registry.shrink_to_fit();
  }
  ReleaseDefaultPalettes();
}

}  // namespace corvelle
