// corvelle-cli resize: scales one picture file into another with the resize
// transform, by its stretch (the thumbnails' scaling) or a filtered kernel.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/integer_text.h"
#include "cli/commands.h"
#include "cli/input_checks.h"
#include "cli/line_printer.h"
#include "cli/number_options.h"
#include "cli/run_options.h"
#include "image/orientation.h"
#include "image/registry.h"
#include "image/save_replacing.h"
#include "platform/paths.h"
#include "thumbs/resize_transform.h"

namespace corvelle {

namespace {

// The ways to give the size, for the help and the refusals.
constexpr char kResizeHelp[] =
    "The size: --fit WxH scales to fit in W x H keeping the proportions (a 1920 x 2560\n"
    "picture fits 1600x1200 as 900 x 1200); --width W alone or --height H alone keeps the\n"
    "proportions; --width W with --height H stretches to exactly W x H.";

// How the size of the result is given.
enum class SizeRule {
  kStretch,  // --width and --height: exactly W x H
  kWidth,    // --width alone: W wide, proportions kept
  kHeight,   // --height alone: H high, proportions kept
  kFit,      // --fit WxH: as large as fits in W x H, proportions kept
};

struct ResizeOptions {
  std::string width_text;  // read when the command runs, into width
  std::string height_text;
  std::string fit_text;  // read when the command runs, into width and height
  int width = 0;         // W, of --width or of --fit
  int height = 0;        // H, likewise
  SizeRule rule = SizeRule::kStretch;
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

// `side` times `numerator` / `denominator`, to the nearest pixel (halves
// up), at least 1.
int ScaledSide(int side, int numerator, int denominator) {
  const std::int64_t scaled =
      (2 * std::int64_t{side} * numerator + denominator) / (2 * std::int64_t{denominator});
  return static_cast<int>(
      std::clamp<std::int64_t>(scaled, 1, std::numeric_limits<std::int32_t>::max()));
}

// The size of the result for a picture shown at `picture`.
PictureSize ResultSize(PictureSize picture, const ResizeOptions& options) {
  const PictureSize by_width = {options.width,
                                ScaledSide(picture.height, options.width, picture.width)};
  const PictureSize by_height = {ScaledSide(picture.width, options.height, picture.height),
                                 options.height};
  switch (options.rule) {
    case SizeRule::kWidth:
      return by_width;
    case SizeRule::kHeight:
      return by_height;
    case SizeRule::kFit:
      // The side that meets the box first decides.
      return std::int64_t{options.width} * picture.height <=
                     std::int64_t{options.height} * picture.width
                 ? by_width
                 : by_height;
    case SizeRule::kStretch:
      break;
  }
  return {options.width, options.height};
}

// "WxH" (or "W×H", "WXH") as two positive numbers; both sides are read by
// the rule of integer texts, so a side may be hexadecimal ("0x640x0x4B0"):
// the first division into two positive numbers is taken.
std::optional<PictureSize> ParseBox(const std::string& text) {
  static constexpr std::string_view kTimes = "×";
  for (std::size_t at = 0; at < text.size(); ++at) {
    std::size_t length = 0;
    if (text[at] == 'x' || text[at] == 'X') length = 1;
    if (std::string_view(text).substr(at).starts_with(kTimes)) length = kTimes.size();
    if (length == 0) continue;
    const std::optional<std::int32_t> width = PositiveIntegerValue(text.substr(0, at));
    const std::optional<std::int32_t> height = PositiveIntegerValue(text.substr(at + length));
    if (width && height) return PictureSize{*width, *height};
  }
  return std::nullopt;
}

// Reads the size options into `options`; throws UsageError for a wrong
// number or a mix of rules.
void TakeSize(ResizeOptions& options, const CLI::Option& width_option,
              const CLI::Option& height_option, const CLI::Option& fit_option) {
  const bool width_given = width_option.count() > 0;
  const bool height_given = height_option.count() > 0;
  if (fit_option.count() > 0) {
    if (width_given || height_given) {
      throw UsageError(
          "--fit cannot be given with --width or --height: --fit keeps the "
          "proportions, --width with --height stretches.\n" +
          std::string(kResizeHelp));
    }
    const std::optional<PictureSize> box = ParseBox(options.fit_text);
    if (!box) {
      throw UsageError(
          "--fit takes a box WxH of two whole numbers from 1, such as 1600x1200.\n"
          "Refused: --fit \"" +
          EscapedText(options.fit_text) + "\"");
    }
    options.width = box->width;
    options.height = box->height;
    options.rule = SizeRule::kFit;
    return;
  }
  if (!width_given && !height_given)
    throw UsageError(
        "Give the size: --fit WxH, --width W, --height H, or both --width and --height.\n" +
        std::string(kResizeHelp));
  std::vector<NumberText> sizes;
  if (width_given) sizes.push_back({&width_option, options.width_text});
  if (height_given) sizes.push_back({&height_option, options.height_text});
  CheckSizes(kInvalidSizesMessage, sizes);
  if (width_given) options.width = *PositiveIntegerValue(options.width_text);
  if (height_given) options.height = *PositiveIntegerValue(options.height_text);
  options.rule = width_given && height_given ? SizeRule::kStretch
                 : width_given               ? SizeRule::kWidth
                                             : SizeRule::kHeight;
}

void RunResize(const ResizeOptions& options) {
  // Both codecs first: an unknown extension fails before any work.
  const std::shared_ptr<const Codec> reader = CodecForPictureFile(options.input);
  const std::shared_ptr<const Codec> writer = CodecForPictureFile(options.output);
  Image picture;
  ReadOptions read_options;
  read_options.max_pixels = options.max_pixels;
  const ReadResult facts = reader->ReadPictureFile(options.input, picture, read_options);

  // The size is of the picture as it is shown: one that is stored turned is
  // scaled to H x W and turned upright afterwards.
  const bool swaps = SwapsSides(facts.orientation);
  const PictureSize shown = swaps ? PictureSize{facts.size.height, facts.size.width} : facts.size;
  const PictureSize result = ResultSize(shown, options);
  ResizeTransform resize;
  resize.SetSize(swaps ? result.height : result.width, swaps ? result.width : result.height);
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
      "resize", "Scale picture IN and write it as OUT, in the format of OUT's file extension.");
  command->footer(
      std::string(kResizeHelp) +
      "\nSides are rounded to the nearest pixel and are at least 1 pixel; a picture smaller\n"
      "than the size is enlarged.\n"
      "Without --filter, 24-bit pictures of more than 1024 pixels are averaged (the scaling of\n"
      "the album's thumbnails) and all others take the nearest pixel. --filter resamples with\n"
      "that kernel instead; it needs a result of at least 2 x 2. The result keeps IN's pixel\n"
      "format and palette unless --format is given, and always keeps its resolution. A JPEG\n"
      "picture whose Exif orientation (a TIFF picture whose Orientation tag) says it is stored\n"
      "turned or mirrored is written upright, the size being its upright size.\n" +
      std::string(kNumbersHelp) +
      "\nExit status: 0 on success, 1 when IN cannot be read, the resize fails or OUT cannot be\n"
      "written (the message goes to stderr, OUT is left as it was), 2 when a number is invalid\n"
      "or on wrong usage.");

  auto options = std::make_shared<ResizeOptions>();
  auto filter = std::make_shared<std::string>();
  auto format = std::make_shared<std::string>();
  const CLI::Option* fit_option =
      command
          ->add_option("--fit", options->fit_text,
                       "Scale to fit in a box of W x H pixels, keeping the proportions "
                       "(1600x1200 or 1600×1200)")
          ->type_name("WxH");
  const CLI::Option* width_option =
      command
          ->add_option("--width", options->width_text,
                       "Width of the result in pixels; alone, the height keeps the proportions")
          ->type_name("W");
  const CLI::Option* height_option =
      command
          ->add_option("--height", options->height_text,
                       "Height of the result in pixels; alone, the width keeps the proportions")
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

  command->callback([options, filter, format, width_option, height_option, fit_option] {
    TakeSize(*options, *width_option, *height_option, *fit_option);
    options->filtered = !filter->empty();
    if (options->filtered) options->filter = ValueNamed(kFilterNames, *filter);
    options->force_format = !format->empty();
    if (options->force_format) options->format = ValueNamed(kFormatNames, *format);
    RunResize(*options);
  });
}

}  // namespace corvelle
