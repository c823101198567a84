// corvelle-cli info: size, pixel format and resolution of picture files in
// every registered format.
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/error_lines.h"
#include "cli/input_checks.h"
#include "cli/run_options.h"
#include "image/registry.h"

namespace corvelle {
namespace {

// "FILE: WxH FORMAT XxY dpi", with ", N colours" for palette formats.
std::string DescribeImage(const std::string& file_name, const Image& image) {
  std::string line = file_name + ": " + std::to_string(image.width()) + "x" +
                     std::to_string(image.height()) + " " + FormatName(image.format()) + " " +
                     std::to_string(image.XDpi()) + "x" + std::to_string(image.YDpi()) + " dpi";
  if (!image.empty() && HasPalette(image.format())) {
    line += ", " + std::to_string(image.palette().count) + " colours";
  }
  return line;
}

std::string DescribeFile(const Codec& codec, const std::string& file_name,
                         const ReadOptions& options) {
  Image image;
  codec.ReadPictureFile(file_name, image, options);
  return DescribeImage(file_name, image);
}

}  // namespace

void AddInfoCommand(CLI::App& app) {
  CLI::App* info = app.add_subcommand(
      "info", "Print one line per picture file: FILE: WxH FORMAT XxY dpi[, N colours].");
  info->footer(
      "Each file is read with the image class registered for its extension: " +
      SupportedFormats() + "; transparent pixels are shown on white.\n" +
      "FORMAT is Mono1, Gray4, Gray8, Palette4, Palette8 or Rgb24; palette formats add the\n"
      "number of palette entries.\n"
      "A file that cannot be read is reported on stderr as \"corvelle-cli: FILE: MESSAGE\"\n"
      "and the other files are still listed.\n"
      "Exit status: 0 when every file was read, 1 when any could not be, 2 on wrong usage.");

  auto files = std::make_shared<std::vector<std::string>>();
  auto options = std::make_shared<ReadOptions>();
  AddMaxPixelsOption(*info, options->max_pixels);
  info->add_option("FILE", *files, "Picture files")->required();

  info->callback([files, options] {
    // Every failure but the last is reported here; the last one travels on as
    // the command's error, so each failing file gets one line and the exit
    // status says that something failed.
    std::optional<std::string> last_failure;
    for (const std::string& file_name : *files) {
      // A file that no codec reads is told as CodecForPictureFile words it,
      // a failed read as "FILE: MESSAGE".
      std::optional<std::string> failure;
      std::shared_ptr<const Codec> codec;
      try {
        codec = CodecForPictureFile(file_name);
      } catch (const Error& error) {
        failure = error.what();
      }
      try {
        if (codec) std::cout << DescribeFile(*codec, file_name, *options) << '\n';
      } catch (const std::bad_alloc&) {
        failure = file_name + ": Out of memory";
      } catch (const std::exception& error) {
        failure = file_name + ": " + error.what();
      }
      if (failure) {
        std::cout.flush();
        if (last_failure) std::cerr << ErrorText(*last_failure) << '\n';
        last_failure = failure;
      }
    }
    std::cout.flush();
    if (last_failure) throw Error(*last_failure);
  });
}

}  // namespace corvelle
