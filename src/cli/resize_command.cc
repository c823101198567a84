// corvelle-cli resize: scales one picture file into another with the resize
// transform, by its stretch (the thumbnails' scaling) or a filtered kernel.
#include <cctype>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "cli/commands.h"
#include "cli/save_replacing.h"
#include "image/registry.h"
#include "thumbs/resize_transform.h"

namespace corvelle {

namespace {

struct ResizeOptions {
  int width = 0;
  int height = 0;
  bool filtered = false;
  ResizeFilter filter = ResizeFilter::Triangle;
  bool force_format = false;
  ImageFormat format = ImageFormat::Rgb24;
  std::string input;
  std::string output;
};

const std::map<std::string, ResizeFilter> kFilterNames = {
    {"triangle", ResizeFilter::Triangle}, {"hermite", ResizeFilter::Hermite},
    {"bell", ResizeFilter::Bell},         {"bspline", ResizeFilter::BSpline},
    {"lanczos3", ResizeFilter::Lanczos3}, {"mitchell", ResizeFilter::Mitchell},
};

const std::map<std::string, ImageFormat> kFormatNames = {
    {"mono1", ImageFormat::Mono1},       {"gray4", ImageFormat::Gray4},
    {"gray8", ImageFormat::Gray8},       {"palette4", ImageFormat::Palette4},
    {"palette8", ImageFormat::Palette8}, {"rgb24", ImageFormat::Rgb24},
};

// The names are taken in any letter case.
std::string Lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

void RunResize(const ResizeOptions& options) {
  // Both codecs first: an unknown extension fails before any work.
  const std::shared_ptr<const Codec> reader = CodecForFile(options.input);
  const std::shared_ptr<const Codec> writer = CodecForFile(options.output);
  Image picture;
  reader->ReadFile(options.input, picture);

  ResizeTransform resize;
  resize.SetSize(options.width, options.height);
  resize.SetFiltered(options.filtered);
  resize.SetFilter(options.filter);
  resize.SetForceFormat(options.force_format);
  resize.SetTargetFormat(options.format);
  resize.Apply(picture);

  SaveReplacing(picture, *writer, options.output);
}

}  // namespace

void AddResizeCommand(CLI::App& app) {
  CLI::App* command = app.add_subcommand(
      "resize", "Scale picture IN to W x H pixels and write it as OUT, in the format of OUT's "
                "file extension.");
  command->footer(
      "Without --filter, 24-bit pictures of more than 1024 pixels are averaged (the scaling of\n"
      "the album's thumbnails) and all others take the nearest pixel. --filter resamples with\n"
      "that kernel instead; it needs W and H of at least 2. The result keeps IN's pixel format\n"
      "and palette unless --format is given, and always keeps its resolution.\n"
      "Exit status: 0 on success, 1 when IN cannot be read, the resize fails or OUT cannot be\n"
      "written (the message goes to stderr, OUT is left as it was), 2 on wrong usage.");

  auto options = std::make_shared<ResizeOptions>();
  auto filter = std::make_shared<std::string>();
  auto format = std::make_shared<std::string>();
  command->add_option("--width", options->width, "Width of the result in pixels")
      ->required()
      ->type_name("W")
      ->check(CLI::PositiveNumber);
  command->add_option("--height", options->height, "Height of the result in pixels")
      ->required()
      ->type_name("H")
      ->check(CLI::PositiveNumber);
  command->add_option("--filter", *filter, "Resample with this kernel")
      ->type_name("KERNEL")
      ->check(CLI::IsMember({"triangle", "hermite", "bell", "bspline", "lanczos3", "mitchell"},
                            CLI::ignore_case));
  command->add_option("--format", *format, "Pixel format of the result")
      ->type_name("FORMAT")
      ->check(CLI::IsMember({"mono1", "gray4", "gray8", "palette4", "palette8", "rgb24"},
                            CLI::ignore_case));
  command->add_option("IN", options->input, "Picture to read (JPEG or BMP)")->required();
  command->add_option("OUT", options->output, "Picture to write (replaced when it exists)")
      ->required();

  command->callback([options, filter, format] {
    options->filtered = !filter->empty();
    if (options->filtered) options->filter = kFilterNames.at(Lowered(*filter));
    options->force_format = !format->empty();
    if (options->force_format) options->format = kFormatNames.at(Lowered(*format));
    RunResize(*options);
  });
}

}  // namespace corvelle
