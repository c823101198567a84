#include "image/registry.h"

#include <mutex>
#include <vector>

#include "image/palettes.h"
#include "platform/paths.h"

namespace corvelle {
namespace {

struct RegisteredFormat {
  std::string extension;  // upper-cased, without the dot
  std::string description;
  const GraphicClass* graphic_class;
};

// The registry is filled at start-up and read afterwards; the lock keeps a
// late registration from racing a look-up on another thread.
std::mutex registry_lock;
std::vector<RegisteredFormat> registry;

// Nesting count of InitializeImageLayer, so that an inner set-up scope does
// not tear down what an outer one still uses.
std::mutex layer_lock;
int layer_users = 0;

}  // namespace

void RegisterGraphicFormat(const std::string& extension, const std::string& description,
                           const GraphicClass& graphic_class) {
  std::lock_guard lock(registry_lock);
  registry.push_back({AsciiUpper(extension), description, &graphic_class});
}

const GraphicClass* FindGraphicClass(const std::string& file_name) {
  std::string ext = ExtensionOf(file_name);
  // A name without extension is looked up whole, so "jpg" works as a key.
  std::string key = ext.empty() ? file_name : ext.substr(1);
  std::lock_guard lock(registry_lock);
  for (const RegisteredFormat& entry : registry)
    if (SameTextAscii(entry.extension, key)) return entry.graphic_class;
  return nullptr;
}

std::unique_ptr<Image> CreateGraphicForFile(const std::string& file_name) {
  if (const GraphicClass* graphic_class = FindGraphicClass(file_name))
    return graphic_class->create();
  throw ImageError("Graphic files of " + ExtensionOf(file_name) +
                       " format are not supported or not registered");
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
