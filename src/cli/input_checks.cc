/*
 * Checks the paths given on the command line and picks the codec for a picture file, turning each
 * problem into an Error whose message quotes the path. The checks test for a directory before
 * anything else, so a folder given where a file is wanted is named as a folder whatever its name.
 * SupportedFormats builds the format list that the codec refusals end with.
 */
#include "cli/input_checks.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "image/registry.h"
#include "platform/directory.h"
#include "platform/errors.h"
#include "platform/file.h"
#include "platform/paths.h"

namespace corvelle {

namespace {

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

std::string AsciiLower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

void CheckFolder(const std::string& path) {
  if (DirectoryExists(path)) return;
  if (FileExists(path)) throw Error(Quoted(path) + " is a file, not a folder");
  throw Error("Directory does not exist, " + path);
}

void CheckTemplateFile(const std::string& option, const std::string& path) {
  if (path.empty()) return;
  const std::string named = option + " " + Quoted(path);
  if (DirectoryExists(path)) throw Error(named + " is a folder, not a file");
  if (!FileExists(path)) throw Error(named + " does not exist");
  // A pipe or a device would keep the run waiting for its data.
  if (!StampOf(path, true)) throw Error(named + " is not a regular file");
  // Opening the file and reading one byte shows it can be read; a FileError from either step
  // becomes the option's message with the system's text for its code.
  try {
    File file(path, File::Mode::kRead);
    char byte;
    file.Read(&byte, 1);
  } catch (const FileError& error) {
    throw Error(named + " cannot be read: " + SystemErrorText(error.code()));
  }
}

void PrepareOutputFolder(const std::string& option, const std::string& path) {
  if (DirectoryExists(path)) return;
  if (FileExists(path)) throw Error(option + " " + Quoted(path) + " is a file, not a folder");
  CreateFolders(path);
}

std::string SupportedFormats() {
  // Each description with its extensions, in the order first registered.
  std::vector<std::pair<std::string, std::string>> formats;
  for (const RegisteredFormat& format : RegisteredFormats()) {
    // Extensions are lowered and given a dot, so "JPG" and "jpeg" registered under JPEG show as
    // "JPEG (.jpg, .jpeg)".
    const std::string extension = "." + AsciiLower(format.extension);
    auto same = std::find_if(formats.begin(), formats.end(), [&format](const auto& entry) {
      return entry.first == format.description;
    });
    // A format whose description was seen before is merged into that first entry, which keeps the
    // order of first registration.
    if (same == formats.end()) {
      formats.emplace_back(format.description, extension);
    } else {
      same->second += ", " + extension;
    }
  }
  std::string text;
  for (const auto& [description, extensions] : formats)
    text += (text.empty() ? "" : ", ") + description + " (" + extensions + ")";
  return text;
}

std::shared_ptr<const Codec> CodecForPictureFile(const std::string& path) {
  if (DirectoryExists(path)) throw Error(Quoted(path) + " is a folder, not a picture file");
  // A registered extension wins before the refusals below, which only word why no codec matched.
  if (std::shared_ptr<const Codec> codec = FindCodec(path)) return codec;
  const std::string extension = ExtensionOf(path);
  if (extension.empty()) {
    throw Error(Quoted(path) +
                " has no extension to tell its format; supported formats: " + SupportedFormats());
  }
  throw Error(Quoted(path) + ": " + extension +
              " files are not supported; supported formats: " + SupportedFormats());
}

}  // namespace corvelle
