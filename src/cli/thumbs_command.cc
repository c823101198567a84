// corvelle-cli thumbs: one thumbnail creator over every picture that the
// masks name, with the creator's own defaults.
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/thumbnail_pool.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/line_printer.h"
#include "cli/run_report.h"
#include "cli/warnings.h"
#include "image/codec.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "thumbs/creator_shelf.h"
#include "thumbs/thumbnail_creator.h"
#include "thumbs/thumbnail_names.h"

namespace corvelle {

namespace {

struct ThumbsOptions {
  int width = 60;
  int height = 60;
  bool enlarge = false;
  std::string suffix{kThumbnailSuffix};
  std::string output_folder;
  bool has_output_folder = false;  // an empty DIR given is refused, not ignored
  std::string background = "FFFFFF";
  bool force_format = false;
  bool exact = false;
  std::int64_t max_pixels = kDefaultMaxPixels;
  bool incremental = false;
  std::vector<std::string> masks;
  int jobs = 0;  // one per core
  bool quiet = false;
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
  creator.set_exact(options.exact);
  creator.set_max_pixels(options.max_pixels);
}

// A pool task that makes the thumbnail of one picture with a creator
// borrowed for it alone, since a creator serves one picture at a time. With
// --incremental a current thumbnail is kept, and counts as none made.
ThumbnailPool::Task ThumbnailTask(const ThumbsOptions& options, CreatorShelf& creators,
                                  const std::string& picture, const std::string& thumbnail) {
  return [&options, &creators, picture, thumbnail](const ThumbnailPool::SkipEvent& on_skip) {
    const CreatorShelf::Loan creator = creators.Borrow();
    if (options.incremental && creator->ThumbnailIsCurrent(picture, thumbnail)) return false;
    creator->set_on_skip(on_skip);
    return creator->MakeThumbnail(picture, thumbnail);
  };
}

void RunThumbs(const ThumbsOptions& options) {
  const ProgressLine::Clock::time_point start = ProgressLine::Clock::now();
  ThumbnailCreator namer;
  SetUpCreator(namer, options);
  if (options.has_output_folder) namer.SetOutputFolder(options.output_folder);

  DeferredWarnings warnings;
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

  // Declared after the warnings, so that the line is gone before they are
  // printed, also when an error ends the run.
  LinePrinter printer = LinePrinter::ForStandardError(options.quiet);
  std::optional<ProgressLine> progress;
  if (printer.active() && !pictures.empty()) {
    progress.emplace(printer, static_cast<int>(pictures.size()), start);
    progress->Update(0, FolderPart(pictures.front()));
  }
  int thumbnails = 0;
  int skipped = 0;
  CreatorShelf creators(
      [&options](ThumbnailCreator& creator) { SetUpCreator(creator, options); });
  {
    ThumbnailPool pool(options.jobs > 0 ? options.jobs : AvailableCores());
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
      ThumbnailOutcome outcome = pool.Collect([&](std::size_t finished) {
        if (progress) progress->Update(static_cast<int>(finished), folder);
      });
      const bool made = SettleOutcome(
          std::move(outcome), [&](const std::string& picture, const std::string& reason) {
            warnings.AddSkipped(picture, reason);
            ++skipped;
          });
      if (made) ++thumbnails;
    }
  }
  printer.Clear();
  warnings.Print();
  std::cout << SummaryLine(-1, 0, thumbnails, skipped, SecondsSince(start)) << '\n'
            << "Done" << std::endl;
}

}  // namespace

void AddThumbsCommand(CLI::App& app) {
  CLI::App* command = app.add_subcommand(
      "thumbs",
      "Make a thumbnail of every JPEG or BMP picture that a MASK names, fitted into a W x H "
      "box on a plain background, in the picture's own format.");
  command->footer(
      "A MASK is a folder path followed by a file-name pattern with * and ? (quote it so the "
      "shell leaves it alone); letters match without regard to case, and *.* also matches "
      "names without a dot. Hidden files, folders and special files are passed over. Each "
      "thumbnail is named after its picture with SUFFIX before the extension and written "
      "beside it, or into DIR; an existing one (or a link at its name) is replaced once the new "
      "one is complete, and pictures whose name already "
      "ends in SUFFIX are taken for thumbnails and passed over. Pictures are scaled to fit the box "
      "by their longer side (in a box that is not square the other side may be cropped); "
      "pictures smaller than the box on both sides are only centred unless --enlarge is given. "
      "A JPEG picture whose Exif orientation says it is stored turned or mirrored is turned "
      "upright first. Pictures that cannot be read are skipped with a warning. Thumbnails are "
      "made on several threads at once (see --jobs); what is written is the same with any "
      "number. On a terminal a progress line shows the pictures done and the time left. On "
      "success the last two lines are a summary (thumbnails made, pictures skipped, seconds) "
      "and \"Done\".\n"
      "Exit status: 0 and \"Done\" when the run completes; 1 when it fails (thumbnails made "
      "before stay); 2 on wrong usage.");

  auto options = std::make_shared<ThumbsOptions>();
  const CLI::Validator size_rule = WholeNumberFrom(1, "W and H must be whole numbers from 1");
  command->add_option("--width", options->width, "Box width in pixels (default 60)")
      ->type_name("W")
      ->check(size_rule);
  command->add_option("--height", options->height, "Box height in pixels (default 60)")
      ->type_name("H")
      ->check(size_rule);
  command->add_flag("--enlarge", options->enlarge, "Also scale up pictures smaller than the box");
  command
      ->add_option("--suffix", options->suffix,
                   "Text between the picture's name and its extension (default _thumb)")
      ->type_name("S");
  command
      ->add_option("--output-folder", options->output_folder,
                   "Folder that receives every thumbnail (default: beside each picture)")
      ->type_name("DIR");
  command
      ->add_option("--background", options->background,
                   "Colour around the picture as six hex digits (default FFFFFF, white)")
      ->type_name("RRGGBB")
      ->check(CLI::Validator(
          [](const std::string& text) {
            return ParseColour(text) ? std::string() : "must be six hex digits RRGGBB";
          },
          "", ""));
  command->add_flag("--force-format", options->force_format,
                    "Make every scaled picture a 24-bit thumbnail");
  command->add_flag("--exact", options->exact,
                    "Scale every picture from its whole size (slower; without it, large JPEG "
                    "pictures are read at a reduced scale first)");
  AddMaxPixelsOption(*command, options->max_pixels);
  command->add_flag("--incremental", options->incremental,
                    "Keep each thumbnail that is newer than its picture and has the size and "
                    "format this run would make (a changed --background or --enlarge is not "
                    "noticed)");
  AddJobsAndQuietOptions(*command, options->jobs, options->quiet);
  command->add_option("MASK", options->masks, "Pictures to make thumbnails of")
      ->required()
      ->type_name("MASK");

  command->callback([command, options] {
    options->has_output_folder = command->count("--output-folder") > 0;
    RunThumbs(*options);
  });
}

}  // namespace corvelle
