// corvelle-cli resize: scales one picture file into another with the resize
// transform, by its stretch (the thumbnails' scaling) or a filtered kernel.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/integer_text.h"
#include "cli/commands.h"
#include "cli/number_options.h"
#include "cli/run_options.h"
#include "image/orientation.h"
#include "image/registry.h"
#include "image/save_replacing.h"
#include "platform/paths.h"
#include "thumbs/resize_transform.h"

namespace corvelle {

namespace {

struct ResizeOptions {
  std::string width_text;  // read when the command runs, into width
  std::string height_text;
  int width = 0;
  int height = 0;
  bool filtered = false;
  ResizeFilter filter = ResizeFilter::kTriangle;
  bool force_format = false;
  ImageFormat format = ImageFormat::kRgb24;
  std::int64_t max_pixels = kDefaultMaxPixels;
  std::string input;
  std::string output;
};

// The names that --filter and --format take, in the order the help lists
// them.
template <typename Value>
using NameTable = std::vector<std::pair<std::string, Value>>;

const NameTable<ResizeFilter> kFilterNames = {
    {"triangle", ResizeFilter::kTriangle}, {"hermite", ResizeFilter::kHermite},
    {"bell", ResizeFilter::kBell},         {"bspline", ResizeFilter::kBSpline},
    {"lanczos3", ResizeFilter::kLanczos3}, {"mitchell", ResizeFilter::kMitchell},
};

const NameTable<ImageFormat> kFormatNames = {
    {"mono1", ImageFormat::kMono1},       {"gray4", ImageFormat::kGray4},
    {"gray8", ImageFormat::kGray8},       {"palette4", ImageFormat::kPalette4},
    {"palette8", ImageFormat::kPalette8}, {"rgb24", ImageFormat::kRgb24},
};

template <typename Value>
std::vector<std::string> NamesOf(const NameTable<Value>& table) {
  std::vector<std::string> names;
  for (const auto& entry : table) names.push_back(entry.first);
  return names;
}

// The value named `text` in any letter case; the option's check has already
// refused every other text.
template <typename Value>
Value ValueNamed(const NameTable<Value>& table, const std::string& text) {
  for (const auto& entry : table)
    if (SameTextAscii(entry.first, text)) return entry.second;
  throw UsageError("unknown name " + text);
}

void RunResize(const ResizeOptions& options) {
  // Both codecs first: an unknown extension fails before any work.
  const std::shared_ptr<const Codec> reader = CodecForFile(options.input);
  const std::shared_ptr<const Codec> writer = CodecForFile(options.output);
  Image picture;
  ReadOptions read_options;
  read_options.max_pixels = options.max_pixels;
  const ReadResult facts = reader->ReadPictureFile(options.input, picture, read_options);

  // W x H is the size of the picture as it is shown: one that is stored
  // turned is scaled to H x W and turned upright afterwards.
  const bool swaps = SwapsSides(facts.orientation);
  ResizeTransform resize;
  resize.SetSize(swaps ? options.height : options.width, swaps ? options.width : options.height);
  resize.set_filtered(options.filtered);
  resize.set_filter(options.filter);
  resize.set_force_format(options.force_format);
  resize.set_target_format(options.format);
  resize.Apply(picture);

  if (facts.orientation == Orientation::kUpright) {
    SaveReplacing(picture, *writer, options.output);
    return;
  }
  Image upright;
  OrientImage(picture, upright, facts.orientation);
  SaveReplacing(upright, *writer, options.output);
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
      "and palette unless --format is given, and always keeps its resolution. A JPEG picture\n"
      "whose Exif orientation (a TIFF picture whose Orientation tag) says it is stored turned\n"
      "or mirrored is written upright, W x H being its upright size.\n" +
      std::string(kNumbersHelp) +
      "\nExit status: 0 on success, 1 when IN cannot be read, the resize fails or OUT cannot be\n"
      "written (the message goes to stderr, OUT is left as it was), 2 when a number is invalid\n"
      "or on wrong usage.");

  auto options = std::make_shared<ResizeOptions>();
  auto filter = std::make_shared<std::string>();
  auto format = std::make_shared<std::string>();
  const CLI::Option* width_option =
      command->add_option("--width", options->width_text, "Width of the result in pixels")
          ->required()
          ->type_name("W");
  const CLI::Option* height_option =
      command->add_option("--height", options->height_text, "Height of the result in pixels")
          ->required()
          ->type_name("H");
  command->add_option("--filter", *filter, "Resample with this kernel")
      ->type_name("KERNEL")
      ->check(CLI::IsMember(NamesOf(kFilterNames), CLI::ignore_case));
  command->add_option("--format", *format, "Pixel format of the result")
      ->type_name("FORMAT")
      ->check(CLI::IsMember(NamesOf(kFormatNames), CLI::ignore_case));
  AddMaxPixelsOption(*command, options->max_pixels);
  command->add_option("IN", options->input, "Picture to read (JPEG or BMP)")->required();
  command->add_option("OUT", options->output, "Picture to write (replaced when it exists)")
      ->required();

  command->callback([options, filter, format, width_option, height_option] {
    CheckSizes(kInvalidSizesMessage,
               {{width_option, options->width_text}, {height_option, options->height_text}});
    options->width = *PositiveIntegerValue(options->width_text);
    options->height = *PositiveIntegerValue(options->height_text);
    options->filtered = !filter->empty();
    if (options->filtered) options->filter = ValueNamed(kFilterNames, *filter);
    options->force_format = !format->empty();
    if (options->force_format) options->format = ValueNamed(kFormatNames, *format);
    RunResize(*options);
  });
}

}  // namespace corvelle
