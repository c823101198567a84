// corvelle-cli album: the album run over a folder tree, driven by the same
// texts that the main window's fields hold.
#include <optional>
#include <string>

#include "app/album.h"
#include "app/folder_walk.h"
#include "app/integer_text.h"
#include "app/run_wording.h"
#include "cli/bundled_templates.h"
#include "cli/commands.h"
#include "cli/input_checks.h"
#include "cli/number_options.h"
#include "cli/run_options.h"
#include "cli/run_report.h"
#include "platform/paths.h"

namespace corvelle {

namespace {

constexpr char kAlbumSummary[] =
    "Write index.html and one page per picture (JPEG or BMP) in DIR and, depth first, in every "
    "folder beneath it.";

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

// What the album's options hold; the options whose presence matters are
// kept as well.
struct AlbumCommandLine {
  AlbumSettings settings;
  RunOptions run;
  std::string folder;  // DIR
  CLI::Option* folder_option = nullptr;
  CLI::Option* root_option = nullptr;
  CLI::Option* index_option = nullptr;
  CLI::Option* picture_option = nullptr;
  CLI::Option* width_option = nullptr;
  CLI::Option* height_option = nullptr;
  CLI::Option* columns_option = nullptr;
};

std::string AlbumFooter() {
  return std::string("DIR alone makes an album with the bundled templates, ") + kDefaultWidth +
         " x " + kDefaultHeight + " thumbnails and " + kDefaultColumns +
         " columns; any option changes that. The root folder may instead be given as --root "
         "DIR; then --index-template, --picture-template, --width, --height and --columns must "
         "all be given as well.\n"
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
         "is named in a warning.\n" +
         kNumbersHelp + "\n" + RunHelp("folders, pages, thumbnails made") + "\n" +
         "Exit status: 0 and \"Done\" on success; 1 when the run fails (files written before "
         "stay); 2 when the numbers are invalid (nothing is written) or on wrong usage.";
}

void AddAlbumOptions(CLI::App& album, AlbumCommandLine& line) {
  AlbumSettings& settings = line.settings;
  settings.width = kDefaultWidth;
  settings.height = kDefaultHeight;
  settings.columns = kDefaultColumns;
  line.folder_option =
      album.add_option("DIR", line.folder, "Root folder of the album")->type_name("");
  line.root_option =
      album.add_option("--root", settings.root_folder, "Root folder of the album, instead of DIR")
          ->type_name("DIR");
  line.index_option =
      album
          .add_option("--index-template", settings.index_template,
                      "Template of every index.html (\"\" writes empty index pages); default: " +
                          BundledTemplateHelp(kBundledIndexTemplate))
          ->type_name("FILE");
  line.picture_option =
      album
          .add_option("--picture-template", settings.picture_template,
                      "Template of every picture page (\"\" writes empty pages); default: " +
                          BundledTemplateHelp(kBundledPictureTemplate))
          ->type_name("FILE");
  line.width_option =
      album
          .add_option("--width", settings.width,
                      std::string("Thumbnail width in pixels; default: ") + kDefaultWidth)
          ->type_name("W");
  line.height_option =
      album
          .add_option("--height", settings.height,
                      std::string("Thumbnail height in pixels; default: ") + kDefaultHeight)
          ->type_name("H");
  line.columns_option =
      album
          .add_option("--columns", settings.columns,
                      std::string("Thumbnail columns of THUMBSTABLE; default: ") + kDefaultColumns)
          ->type_name("C");
  album.add_flag("--skip-thumbs", settings.skip_thumbs,
                 "Make no thumbnails; the pages still name them");
  album.add_flag("--prune", settings.prune,
                 "Remove the pages and thumbnails that earlier runs with --incremental or "
                 "--prune wrote for pictures and folders that are gone, unless changed since");
  AddRunOptions(album, line.run);
}

// The root folder as DIR, or as --root with every option that the long form
// wants; throws UsageError otherwise.
void TakeRootFolder(AlbumCommandLine& line) {
  const bool by_position = line.folder_option->count() > 0;
  if (by_position == (line.root_option->count() > 0)) {
    throw UsageError(std::string(by_position ? "Give the root folder once: as DIR or as --root DIR"
                                             : "The root folder is missing: give DIR") +
                     kMoreHelp);
  }
  if (by_position) {
    line.settings.root_folder = line.folder;
    return;
  }
  for (const CLI::Option* option : {line.index_option, line.picture_option, line.width_option,
                                    line.height_option, line.columns_option}) {
    if (option->count() == 0)
      throw UsageError(option->get_name() + " is required with --root" + kMoreHelp);
  }
}

void RunAlbumCommand(AlbumCommandLine& line) {
  AlbumSettings& settings = line.settings;
  TakeRootFolder(line);
  CheckSizes(kInvalidNumbersMessage, {{line.width_option, settings.width},
                                      {line.height_option, settings.height},
                                      {line.columns_option, settings.columns}});
  FillInBundledTemplates(settings, line.index_option->count() > 0,
                         line.picture_option->count() > 0);
  // What can be told wrong before anything is written.
  CheckFolder(settings.root_folder);
  CheckTemplateFile(line.index_option->get_name(), settings.index_template);
  CheckTemplateFile(line.picture_option->get_name(), settings.picture_template);
  settings.exact_thumbs = line.run.exact;
  settings.max_pixels = line.run.max_pixels;
  settings.incremental = line.run.incremental;

  RunScreen screen(line.run.quiet);
  // Pictures that got no thumbnail, and pages written twice, do not make
  // the run fail.
  AlbumRunOptions options;
  options.jobs = line.run.jobs;
  options.on_skipped = [&screen](const std::string& picture, const std::string& reason) {
    screen.warnings().AddSkipped(picture, reason);
  };
  options.on_page_written_twice = [&screen](const std::string& page, const std::string& picture,
                                            const std::string& replaced) {
    screen.warnings().Add(PageWrittenTwiceWarning(page, picture, replaced));
  };
  options.on_warning = [&screen](const std::string& warning) { screen.warnings().Add(warning); };
  if (screen.shows_progress()) {
    screen.ShowStatus("Listing " + settings.root_folder);
    screen.StartProgress(CountAlbumPictures(settings.root_folder));
    options.on_progress = [&screen](const AlbumProgress& now) {
      screen.ShowProgress(now.pictures_done, now.folder);
    };
  }
  const AlbumRunSummary summary = RunAlbum(settings, options);
  screen.Finish(summary.folders, summary.pages, summary.thumbnails, summary.skipped,
                settings.prune ? summary.removed : -1);
}

}  // namespace

void AddAlbumCommand(CLI::App& app) {
  AddCommand<AlbumCommandLine>(app, "album", kAlbumSummary, AlbumFooter(), AddAlbumOptions,
                               RunAlbumCommand);
}

}  // namespace corvelle
