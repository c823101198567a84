// The format registry: file-name extensions mapped to the codecs that read
// and write them, the file-level load and save that pick a codec by
// extension, and the image layer's set-up and tear-down.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "image/codec.h"

namespace corvelle {

// Appends (upper-cased extension without the dot, codec); earlier entries
// win look-ups, and one codec may serve several extensions.
void RegisterCodec(const std::string& extension, const std::string& description,
                   std::shared_ptr<const Codec> codec);

// The codec registered for a file name's extension (the part from the last
// dot after the last "/"), or for the whole name when it has none, so that
// "jpg" works as a key; null when there is none.
std::shared_ptr<const Codec> FindCodec(const std::string& file_name);

// FindCodec's codec; ImageError "Graphic files of %s format are not
// supported or not registered" (%s the extension with its dot, as written)
// when there is none.
std::shared_ptr<const Codec> CodecForFile(const std::string& file_name);

// One entry of the registry: an upper-cased extension without the dot and
// the description it was registered with.
struct RegisteredFormat {
  std::string extension;
  std::string description;
};

// Every registered extension with its description, in the order they were
// registered (the order in which look-ups try them).
std::vector<RegisteredFormat> RegisteredFormats();

// Reads a picture file with the codec of its extension into `image`.
void LoadImageFile(const std::string& file_name, Image& image,
                   const ProgressEvent& progress = {});
// The same, as `options` say (see Codec::ReadPicture).
ReadResult LoadImageFile(const std::string& file_name, Image& image, const ReadOptions& options,
                           const ProgressEvent& progress = {});
// Writes `image` into a file in the format of the file's extension; the
// codec is found before the file is created.
void SaveImageFile(const Image& image, const std::string& file_name,
                   const ProgressEvent& progress = {});

// Builds the default palettes. Call once before any image is made; the codecs
// register their formats after it (see codecs/codecs.h). Calls may nest:
// only the FinalizeImageLayer that matches the first set-up tears down.
void InitializeImageLayer();
// Empties the registry and frees the default palettes.
void FinalizeImageLayer();

}  // namespace corvelle
