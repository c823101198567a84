// corvelle-cli album: the album run over a folder tree, driven by the same
// texts that the main window's fields hold.
#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/album.h"
#include "app/folder_walk.h"
#include "app/integer_text.h"
#include "cli/bundled_templates.h"
#include "cli/commands.h"
#include "cli/line_printer.h"
#include "cli/run_report.h"
#include "cli/warnings.h"
#include "image/codec.h"
#include "platform/paths.h"

namespace corvelle {

namespace {

constexpr char kDefaultWidth[] = "120";
constexpr char kDefaultHeight[] = "120";
constexpr char kDefaultColumns[] = "4";

constexpr char kMoreHelp[] = "\nRun with --help for more information.";

std::string BundledTemplateHelp(const char* name) {
  std::optional<std::string> folder = BundledTemplateFolder();
  return std::string("the bundled ") + name + (folder ? " in " + *folder : " (not found)");
}

// The bundled templates in place of those not given; throws Error naming
// the folders looked in when they are nowhere to be found.
void FillInBundledTemplates(AlbumSettings& settings, bool index_given, bool picture_given) {
  if (index_given && picture_given) return;
  std::optional<std::string> folder = BundledTemplateFolder();
  if (!folder) {
    std::string looked_in;
    for (const std::string& candidate : BundledTemplateCandidates())
      looked_in += (looked_in.empty() ? "" : " or ") + candidate;
    throw Error("The bundled templates are not in " + looked_in +
                "; give --index-template and --picture-template");
  }
  if (!index_given) settings.index_template = JoinPath(*folder, kBundledIndexTemplate);
  if (!picture_given) settings.picture_template = JoinPath(*folder, kBundledPictureTemplate);
}

// "Refused: --width "0", --columns "x"": the options whose texts have no
// integer value above 0, each with its text.
std::string RefusedNumbers(const AlbumSettings& settings, const CLI::Option* width_option,
                           const CLI::Option* height_option, const CLI::Option* columns_option) {
  const std::pair<const CLI::Option*, const std::string*> numbers[] = {
      {width_option, &settings.width},
      {height_option, &settings.height},
      {columns_option, &settings.columns}};
  std::string refused;
  for (const auto& [option, text] : numbers) {
    const std::optional<std::int32_t> value = IntegerValue(*text);
    if (value && *value > 0) continue;
    refused += (refused.empty() ? "Refused: " : ", ") + option->get_name() + " \"" + *text + "\"";
  }
  return refused;
}

}  // namespace

void AddAlbumCommand(CLI::App& app) {
  CLI::App* album = app.add_subcommand(
      "album",
      "Write index.html and one page per picture (JPEG or BMP) in DIR and, depth first, in "
      "every folder beneath it.");
  album->footer(
      std::string("DIR alone makes an album with the bundled templates, ") + kDefaultWidth +
      " x " + kDefaultHeight + " thumbnails and " + kDefaultColumns +
      " columns; any option changes that. The root folder may instead be given as --root DIR; "
      "then --index-template, --picture-template, --width, --height and --columns must all "
      "be given as well.\n"
      "Template tags, written <#NAME> anywhere in a template (case matters):\n"
      "  FOLDERS      a table linking each subfolder's index.html, one per row\n"
      "  THUMBSTABLE  a table of thumbnails in COLUMNS columns, each linking its picture page;\n"
      "               <#THUMBSTABLE captions> adds each picture's name under its thumbnail\n"
      "               and as its alt text, <#THUMBSTABLE lazy> loads thumbnails as they\n"
      "               scroll into view (loading=\"lazy\" with the W x H size)\n"
      "  PICNAME      the picture's name without its extension\n"
      "  PICTURE      an <img> element showing the picture\n"
      "  LINK_PREV    the previous picture's page, or # for the first picture\n"
      "  LINK_NEXT    the next picture's page, or # for the last picture\n"
      "  FOLDERNAME   the name of the folder whose page it is (the root: the last part of DIR)\n"
      "  PARENT_LINK  ../index.html below the root folder, # in the root folder\n"
      "  BREADCRUMB   links from the root folder down to this folder, in <nav class=\"albumpath\">\n"
      "  PICINFO      on picture pages: the size in pixels and, from the Exif data, date taken,\n"
      "               camera, exposure, f-number, ISO and focal length, in <dl class=\"picinfo\">\n"
      "Both tables have the class albumtable. Thumbnails are named NAME_thumb.EXT; a JPEG "
      "picture stored turned or mirrored (its Exif orientation) gets an upright one.\n"
      "Each folder is entered once, however many links lead to it. Pages and thumbnails take "
      "the place of what stands at their name (a symbolic link is replaced, never followed) "
      "only once they are complete. A page written twice (index.jpg, or a.jpg beside a.bmp) "
      "is named in a warning.\n"
      "Numbers: decimal, or hexadecimal after $, x or 0x; they must be above 0.\n"
      "Thumbnails are made on several threads at once (see --jobs); what is written is the "
      "same with any number. On a terminal a progress line shows the pictures done, the "
      "folder and the time left. On success the last two lines are a summary (folders, pages, "
      "thumbnails made, pictures skipped, seconds) and \"Done\".\n"
      "Exit status: 0 and \"Done\" on success; 1 when the run fails (files written before "
      "stay); 2 when the numbers are invalid (nothing is written) or on wrong usage.");

  auto settings = std::make_shared<AlbumSettings>();
  settings->width = kDefaultWidth;
  settings->height = kDefaultHeight;
  settings->columns = kDefaultColumns;
  auto folder = std::make_shared<std::string>();
  CLI::Option* folder_option =
      album->add_option("DIR", *folder, "Root folder of the album")->type_name("");
  CLI::Option* root_option =
      album->add_option("--root", settings->root_folder, "Root folder of the album, instead of DIR")
          ->type_name("DIR");
  CLI::Option* index_option =
      album
          ->add_option("--index-template", settings->index_template,
                       "Template of every index.html (\"\" writes empty index pages); default: " +
                           BundledTemplateHelp(kBundledIndexTemplate))
          ->type_name("FILE");
  CLI::Option* picture_option =
      album
          ->add_option("--picture-template", settings->picture_template,
                       "Template of every picture page (\"\" writes empty pages); default: " +
                           BundledTemplateHelp(kBundledPictureTemplate))
          ->type_name("FILE");
  CLI::Option* width_option =
      album
          ->add_option("--width", settings->width,
                       std::string("Thumbnail width in pixels; default: ") + kDefaultWidth)
          ->type_name("W");
  CLI::Option* height_option =
      album
          ->add_option("--height", settings->height,
                       std::string("Thumbnail height in pixels; default: ") + kDefaultHeight)
          ->type_name("H");
  CLI::Option* columns_option =
      album
          ->add_option("--columns", settings->columns,
                       std::string("Thumbnail columns of THUMBSTABLE; default: ") + kDefaultColumns)
          ->type_name("C");
  album->add_flag("--skip-thumbs", settings->skip_thumbs,
                  "Make no thumbnails; the pages still name them");
  album->add_flag("--exact", settings->exact_thumbs,
                  "Scale every picture from its whole size (slower; without it, large JPEG "
                  "pictures are read at a reduced scale first)");
  settings->max_pixels = kDefaultMaxPixels;
  AddMaxPixelsOption(*album, settings->max_pixels);
  album->add_flag("--incremental", settings->incremental,
                  "Keep each thumbnail that is newer than its picture and has the size and format "
                  "this run would make, and each page whose bytes would not change");
  auto jobs = std::make_shared<int>(0);
  auto quiet = std::make_shared<bool>(false);
  AddJobsAndQuietOptions(*album, *jobs, *quiet);

  album->callback([=] {
    const bool by_position = folder_option->count() > 0;
    if (by_position == (root_option->count() > 0)) {
      throw UsageError(std::string(by_position
                                       ? "Give the root folder once: as DIR or as --root DIR"
                                       : "The root folder is missing: give DIR") +
                       kMoreHelp);
    }
    if (by_position) {
      settings->root_folder = *folder;
    } else {
      for (const CLI::Option* option :
           {index_option, picture_option, width_option, height_option, columns_option}) {
        if (option->count() == 0)
          throw UsageError(option->get_name() + " is required with --root" + kMoreHelp);
      }
    }
    if (!ValidateInput(settings->width, settings->height, settings->columns))
      throw UsageError(std::string(kInvalidNumbersMessage) + "\n" +
                       RefusedNumbers(*settings, width_option, height_option, columns_option));
    FillInBundledTemplates(*settings, index_option->count() > 0, picture_option->count() > 0);
    const ProgressLine::Clock::time_point start = ProgressLine::Clock::now();
    // Pictures that got no thumbnail, and pages written twice, do not make
    // the run fail.
    DeferredWarnings warnings;
    AlbumRunOptions options;
    options.jobs = *jobs;
    options.on_skipped = [&warnings](const std::string& picture, const std::string& reason) {
      warnings.AddSkipped(picture, reason);
    };
    options.on_page_written_twice = [&warnings](const std::string& page,
                                                const std::string& picture,
                                                const std::string& replaced) {
      warnings.Add(page + " is written twice: the page of " + picture + " replaces " +
                   (replaced.empty() ? "the folder's index page" : "the page of " + replaced));
    };
    // Declared after the warnings, so that the line is gone before they are
    // printed, also when an error ends the run.
    LinePrinter printer = LinePrinter::ForStandardError(*quiet);
    std::optional<ProgressLine> progress;
    if (printer.active()) {
      printer.Print("Listing " + settings->root_folder);
      progress.emplace(printer, CountAlbumPictures(settings->root_folder), start);
      options.on_progress = [&progress](const AlbumProgress& now) {
        progress->Update(now.pictures_done, now.folder);
      };
    }
    const AlbumRunSummary summary = RunAlbum(*settings, options);
    printer.Clear();
    warnings.Print();
    std::cout << SummaryLine(summary.folders, summary.pages, summary.thumbnails, summary.skipped,
                             SecondsSince(start))
              << '\n'
              << "Done" << std::endl;
  });
}

}  // namespace corvelle
