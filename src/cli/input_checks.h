// What corvelle-cli checks of the files and folders it is given before it
// writes anything, so that a mistake is told with what to fix instead of
// halfway through the work. Each check throws Error with the message.
#pragma once

#include <memory>
#include <string>

#include "image/codec.h"

namespace corvelle {

// A folder given where a folder is needed: `"PATH" is a file, not a
// folder`, or "Directory does not exist, PATH" (as the album run says it).
void CheckFolder(const std::string& path);

// A template given with `option` (as "--picture-template"): nothing to
// check when `path` is empty (empty pages); otherwise the file must be
// readable:
//   --picture-template "PATH" does not exist
//   --picture-template "PATH" is a folder, not a file
//   --picture-template "PATH" is not a regular file
//   --picture-template "PATH" cannot be read: Permission denied
void CheckTemplateFile(const std::string& option, const std::string& path);

// The folder given with `option` that receives what a command writes,
// made with its parents when it is missing: `--output-folder "PATH" is a
// file, not a folder`, or FileError `Cannot create folder "PATH". REASON`.
void PrepareOutputFolder(const std::string& option, const std::string& path);

// "BMP (.bmp), JPEG (.jpg, .jpeg)": the registered formats, each
// description once with its extensions, in the order registered.
std::string SupportedFormats();

// The codec registered for the picture file `path`. Refuses a folder
// (`"PATH" is a folder, not a picture file`), a name without extension
// (`"PATH" has no extension to tell its format; supported formats: ...`)
// and an extension that no codec is registered for (`"PATH": .gif files are
// not supported; supported formats: ...`).
std::shared_ptr<const Codec> CodecForPictureFile(const std::string& path);

}  // namespace corvelle
