// corvelle-cli thumbs: one thumbnail creator over every picture that the
// masks name, with the creator's own defaults.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/integer_text.h"
#include "app/thumbnail_pool.h"
#include "cli/commands.h"
#include "cli/input_checks.h"
#include "cli/number_options.h"
#include "cli/run_options.h"
#include "cli/run_report.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "thumbs/creator_shelf.h"
#include "thumbs/thumbnail_creator.h"
#include "thumbs/thumbnail_names.h"

namespace corvelle {

namespace {

constexpr char kThumbsSummary[] =
    "Make a thumbnail of every picture that a MASK names, fitted into a W x H box on a plain "
    "background, in the picture's own format where it is written (JPEG otherwise, PNG for a "
    "transparent picture).";

struct ThumbsOptions {
  std::string width_text = "60";  // read when the command runs, into width
  std::string height_text = "60";
  const CLI::Option* width_option = nullptr;
  const CLI::Option* height_option = nullptr;
  const CLI::Option* output_folder_option = nullptr;
  int width = 0;
  int height = 0;
  bool enlarge = false;
  std::string suffix{kThumbnailSuffix};
  std::string output_folder;  // when given; an empty DIR is refused, not ignored
  std::string background = "FFFFFF";
  bool force_format = false;
  RunOptions run;
  std::vector<std::string> masks;
};

// "RRGGBB" or "#RRGGBB" as a colour value.
std::optional<ColourRGB> ParseColour(std::string_view text) {
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != text.npos)
    return std::nullopt;
  return static_cast<ColourRGB>(std::stoul(std::string(text), nullptr, 16));
}

// What shapes each thumbnail; the names and the output folder are set
// apart, by the one creator that names the thumbnails.
void SetUpCreator(ThumbnailCreator& creator, const ThumbsOptions& options) {
  creator.set_width(options.width);
  creator.set_height(options.height);
  creator.set_enlarge(options.enlarge);
  creator.set_suffix(options.suffix);
  creator.set_background_colour(ParseColour(options.background).value_or(0xFFFFFF));
  creator.set_force_format(options.force_format);
  creator.set_exact(options.run.exact);
  creator.set_max_pixels(options.run.max_pixels);
}

// A pool task that makes the thumbnail of one picture with a creator
// borrowed for it alone, since a creator serves one picture at a time. With
// --incremental a current thumbnail is kept, and counts as none made.
ThumbnailPool::Task ThumbnailTask(const ThumbsOptions& options, CreatorShelf& creators,
                                  const std::string& picture, const std::string& thumbnail) {
  return [&options, &creators, picture, thumbnail](const ThumbnailPool::TaskEvents& events) {
    const CreatorShelf::Loan creator = creators.Borrow();
    if (options.run.incremental && creator->ThumbnailIsCurrent(picture, thumbnail)) return false;
    creator->set_on_skip(events.on_skip);
    creator->set_on_warning(events.on_warning);
    return creator->MakeThumbnail(picture, thumbnail);
  };
}

// The pictures that the masks name, thumbnails of an earlier run left out;
// a mask that names none is a warning.
std::vector<std::string> PicturesOfMasks(const ThumbsOptions& options, DeferredWarnings& warnings) {
  std::vector<std::string> pictures;
  for (const std::string& mask : options.masks) {
    std::vector<std::string> found = FindPictures(mask);
    // Thumbnails of an earlier run are no pictures: a second run over the
    // same masks does not make thumbnails of thumbnails.
    std::erase_if(found, [&options](const std::string& file) {
      return HasThumbnailSuffix(file, options.suffix);
    });
    if (found.empty()) warnings.Add("no pictures match " + mask);
    pictures.insert(pictures.end(), found.begin(), found.end());
  }
  return pictures;
}

void RunThumbs(const ThumbsOptions& options) {
  RunScreen screen(options.run.quiet);
  ThumbnailCreator namer;
  SetUpCreator(namer, options);
  if (options.output_folder_option->count() > 0) {
    // An empty name stays refused: it is no folder to make.
    if (!options.output_folder.empty())
      PrepareOutputFolder(options.output_folder_option->get_name(), options.output_folder);
    namer.SetOutputFolder(options.output_folder);
  }
  const std::vector<std::string> pictures = PicturesOfMasks(options, screen.warnings());
  if (screen.shows_progress() && !pictures.empty()) {
    screen.StartProgress(static_cast<int>(pictures.size()));
    screen.ShowProgress(0, FolderPart(pictures.front()));
  }
  int thumbnails = 0;
  int skipped = 0;
  CreatorShelf creators([&options](ThumbnailCreator& creator) { SetUpCreator(creator, options); });
  {
    ThumbnailPool pool(options.run.jobs > 0 ? options.run.jobs : AvailableCores());
    // Pictures are handed in as the queue takes them and their outcomes read
    // in order: the warnings and the first error are those of a run that
    // makes one thumbnail after the other.
    std::size_t handed_in = 0;
    for (std::size_t next = 0; next < pictures.size(); ++next) {
      for (; handed_in < pictures.size(); ++handed_in) {
        const std::string& picture = pictures[handed_in];
        const std::string thumbnail = namer.ThumbnailPath(picture);
        ThumbnailPool::Task task = ThumbnailTask(options, creators, picture, thumbnail);
        if (!pool.TrySubmit(task, ThumbnailFileKey(thumbnail))) break;
      }
      const std::string folder = FolderPart(pictures[next]);
      ThumbnailOutcome outcome = pool.Collect(
          [&](std::size_t finished) { screen.ShowProgress(static_cast<int>(finished), folder); });
      const bool made = SettleOutcome(
          std::move(outcome), [&](const std::string& picture, const std::string& reason) {
            screen.warnings().AddSkipped(picture, reason);
            ++skipped;
          },
          [&](const std::string& picture, const std::string& warning) {
            screen.warnings().AddDamaged(picture, warning);
          });
      if (made) ++thumbnails;
    }
  }
  screen.Finish(-1, 0, thumbnails, skipped);
}

std::string ThumbsFooter() {
  return std::string(
             "A MASK is a folder path followed by a file-name pattern with * and ? (quote it so "
             "the shell leaves it alone); letters match without regard to case, and *.* also "
             "matches names without a dot. Hidden files, folders and special files are passed "
             "over. Every format that is read is taken (JPEG, BMP, PNG, WebP, GIF, HEIC/HEIF, AVIF, "
             "TIFF). Each thumbnail is named after its picture with SUFFIX before the extension "
             "and written beside it, or into DIR, in the picture's format where that is written, "
             "else as JPEG (.jpg), or as PNG (.png) for a picture with transparency, whose "
             "transparent pixels are put on the background; an existing one (or a link at its "
             "name) is "
             "replaced once the new one is complete, and pictures whose name already ends in "
             "SUFFIX are taken for thumbnails and passed over. Pictures are scaled to fit the box "
             "by their longer side (in a box that is not square the other side may be cropped); "
             "pictures smaller than the box on both sides are only centred unless --enlarge is "
             "given. A JPEG picture whose Exif orientation says it is stored turned or mirrored "
             "is turned upright first. Pictures that cannot be read are skipped with a warning. "
             "--incremental does not notice a changed --background or --enlarge.\n") +
         kNumbersHelp + "\n" + RunHelp("thumbnails made") + "\n" +
         "Exit status: 0 and \"Done\" when the run completes; 1 when it fails (thumbnails made "
         "before stay); 2 when a number is invalid (nothing is written) or on wrong usage.";
}

void AddThumbsOptions(CLI::App& command, ThumbsOptions& options) {
  options.width_option =
      command.add_option("--width", options.width_text, "Box width in pixels (default 60)")
          ->type_name("W");
  options.height_option =
      command.add_option("--height", options.height_text, "Box height in pixels (default 60)")
          ->type_name("H");
  command.add_flag("--enlarge", options.enlarge, "Also scale up pictures smaller than the box");
  command
      .add_option("--suffix", options.suffix,
                  "Text between the picture's name and its extension (default _thumb)")
      ->type_name("S");
  options.output_folder_option =
      command
          .add_option(
              "--output-folder", options.output_folder,
              "Folder that receives every thumbnail, made when missing (default: beside each "
              "picture)")
          ->type_name("DIR");
  command
      .add_option("--background", options.background,
                  "Colour around the picture as six hex digits (default FFFFFF, white)")
      ->type_name("RRGGBB")
      ->check(CLI::Validator(
          [](const std::string& text) {
            return ParseColour(text) ? std::string() : "must be six hex digits RRGGBB";
          },
          "", ""));
  command.add_flag("--force-format", options.force_format,
                   "Make every scaled picture a 24-bit thumbnail");
  AddRunOptions(command, options.run);
  command.add_option("MASK", options.masks, "Pictures to make thumbnails of")
      ->required()
      ->type_name("MASK");
}

void RunThumbsCommand(ThumbsOptions& options) {
  CheckSizes(kInvalidSizesMessage, {{options.width_option, options.width_text},
                                    {options.height_option, options.height_text}});
  options.width = *PositiveIntegerValue(options.width_text);
  options.height = *PositiveIntegerValue(options.height_text);
  RunThumbs(options);
}

}  // namespace

void AddThumbsCommand(CLI::App& app) {
  AddCommand<ThumbsOptions>(app, "thumbs", kThumbsSummary, ThumbsFooter(), AddThumbsOptions,
                            RunThumbsCommand);
}

}  // namespace corvelle
