// The format registry: file-name extensions mapped to the image classes that
// read and write them, and the image layer's set-up and tear-down.
#pragma once

#include <memory>
#include <string>

#include "image/dib_graphic.h"

namespace corvelle {

// An image class as the registry knows it: its name and a factory that
// stands in for the virtual constructor.
struct GraphicClass {
  const char* name;
  std::unique_ptr<Image> (*create)();
};

// Appends (upper-cased extension, class); earlier entries win look-ups. The
// registry keeps the address of `graphic_class`, which must therefore live
// as long as the program (codecs define theirs as constants).
void RegisterGraphicFormat(const std::string& extension, const std::string& description,
                           const GraphicClass& graphic_class);

// The class registered for a file name's extension (or for the whole name
// when it has none), or null.
const GraphicClass* FindGraphicClass(const std::string& file_name);

// A new, empty object of the registered class; ImageError "Graphic files
// of %s format are not supported or not registered" otherwise.
std::unique_ptr<Image> CreateGraphicForFile(const std::string& file_name);

// Builds the default palettes. Call once before any image is made; the codecs
// register their formats after it (see codecs/codecs.h). Calls may nest:
// only the FinalizeImageLayer that matches the first set-up tears down.
void InitializeImageLayer();
// Frees the registry and the default palettes.
void FinalizeImageLayer();

}  // namespace corvelle
