// corvelle-cli album: the album run over a folder tree, driven by the same
// texts that the main window's fields hold.
#include <map>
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
#include "thumbs/picture_maker.h"
#include "platform/paths.h"

namespace corvelle {

namespace {

// The command's one-line description, handed to AddCommand together with the footer.
constexpr char kAlbumSummary[] =
    "Write index.html and one page per picture (JPEG or BMP) in DIR and, depth first, in every "
    "folder beneath it.";

// The defaults are text because width, height and columns are kept as text until CheckSizes judges
// them; the same constants feed the settings and the help, so both stay in step.
constexpr char kDefaultWidth[] = "120";
constexpr char kDefaultHeight[] = "120";
constexpr char kDefaultColumns[] = "4";

// Appended to every UsageError raised by this command.
constexpr char kMoreHelp[] = "\nRun with --help for more information.";

// The folder is looked up each time the help text is built, so the help names the folder actually
// present or says "(not found)".
std::string BundledTemplateHelp(const char* name) {
  std::optional<std::string> folder = BundledTemplateFolder();
  return std::string("the bundled ") + name + (folder ? " in " + *folder : " (not found)");
}

// The bundled templates in place of those not given; throws Error naming
// the folders looked in when they are nowhere to be found.
void FillInBundledTemplates(AlbumSettings& settings, bool index_given, bool picture_given) {
  // With both templates given, no lookup is made, so a missing bundled folder cannot stop such a
  // run.
  if (index_given && picture_given) return;
  std::optional<std::string> folder = BundledTemplateFolder();
  if (!folder) {
    std::string looked_in;
    // The candidates are joined in the order they are searched, as "A or B".
    for (const std::string& candidate : BundledTemplateCandidates())
      looked_in += (looked_in.empty() ? "" : " or ") + candidate;
    throw Error("The bundled templates are not in " + looked_in +
                "; give --index-template and --picture-template");
  }
  // Whether the run is a site picks between the site and the in-place templates; a template given
  // on the command line is kept either way.
  const bool site = settings.site();
  if (!index_given)
    settings.index_template =
        JoinPath(*folder, site ? kBundledSiteIndexTemplate : kBundledIndexTemplate);
  if (!picture_given)
    settings.picture_template =
        JoinPath(*folder, site ? kBundledSitePictureTemplate : kBundledPictureTemplate);
}

// What the album's options hold; the options whose presence matters are
// kept as well.
struct AlbumCommandLine {
  // Filled directly by CLI11 while parsing; the defaults set in AddAlbumOptions stay for options
  // not given.
  AlbumSettings settings;
  RunOptions run;
  std::string folder;  // DIR
  // The option pointers belong to the command's CLI::App; their count() after parsing tells
  // whether an option was given, which a value equal to its default could not show.
  CLI::Option* folder_option = nullptr;
  CLI::Option* root_option = nullptr;
  CLI::Option* index_option = nullptr;
  CLI::Option* picture_option = nullptr;
  CLI::Option* width_option = nullptr;
  CLI::Option* height_option = nullptr;
  CLI::Option* columns_option = nullptr;
  // The site's options, whose defaults differ with and without --output.
  CLI::Option* web_size_option = nullptr;
  CLI::Option* fit_option = nullptr;
  CLI::Option* sort_option = nullptr;
  CLI::Option* prune_option = nullptr;
  // Kept apart from settings.prune because it only decides whether TakeSiteDefaults turns pruning
  // on.
  bool no_prune = false;
};


// The defaults are spelled from the same constants as the settings; the numbers help and the run
// options' help are appended at the end.
std::string AlbumFooter() {
  return std::string("DIR alone makes an album with the bundled templates, ") + kDefaultWidth +
         " x " + kDefaultHeight + " thumbnails and " + kDefaultColumns +
         " columns; any option changes that. The root folder may instead be given as --root "
         "DIR; then --index-template, --picture-template, --width, --height and --columns must "
         "all be given as well.\n"
         "Template tags, written <#NAME> anywhere in a template (case matters):\n"
         "  FOLDERS      a table linking each subfolder's index.html, one per row;\n"
         "               <#FOLDERS covers> shows each with the thumbnail of its first picture\n"
         "               (or the first found beneath it) in COLUMNS columns, also with hidpi, lazy\n"
         "  THUMBSTABLE  a table of thumbnails in COLUMNS columns, each linking its picture page;\n"
         "               <#THUMBSTABLE captions> adds each picture's name under its thumbnail\n"
         "               and as its alt text, <#THUMBSTABLE lazy> loads thumbnails as they\n"
         "               scroll into view (loading=\"lazy\" with the W x H size),\n"
         "               <#THUMBSTABLE hidpi> adds thumbnails of twice the size for sharp\n"
         "               screens (NAME_thumb@2x.EXT, made only when a template asks for them)\n"
         "  PICNAME      the picture's name without its extension\n"
         "  PICTURE      an <img> element showing the picture, or its web copy when there is one;\n"
         "               <#PICTURE sized alt> adds its width and height and its name as alt text\n"
         "  PICTURE_NEXT the next picture's web copy (or picture), to load ahead; empty on the last\n"
         "  ORIGINAL     the original picture's link (empty in a SITE with --originals none)\n"
         "  LINK_PREV    the previous picture's page, or # for the first picture\n"
         "  LINK_NEXT    the next picture's page, or # for the last picture\n"
         "  FOLDERNAME   the name of the folder whose page it is (the root: the last part of DIR)\n"
         "  PARENT_LINK  ../index.html below the root folder, # in the root folder\n"
         "  BREADCRUMB   links from the root folder down to this folder, in <nav class=\"albumpath\">\n"
         "  PICINFO      on picture pages: the size in pixels and, from the Exif data, date taken,\n"
         "               camera, exposure, f-number, ISO and focal length, in <dl class=\"picinfo\">\n"
         "Both tables have the class albumtable. Thumbnails are named NAME_thumb.EXT (EXT the "
         "picture's own; for GIF, HEIC/HEIF, AVIF and TIFF pictures jpg, or png where the "
         "picture has transparency) and web copies NAME_thumb_web.jpg; a JPEG picture stored "
         "turned or mirrored (its Exif orientation) gets upright ones.\n"
         "With --output SITE the album becomes a site: DIR is only read; SITE gets DIR's folders "
         "(names beginning with a dot left out) with their pages, thumbnails, web copies and "
         "originals; pictures that cannot be read are left out; a picture whose names would meet "
         "another's is named NAME~2. SITE keeps a record of what was written, and a later run "
         "removes exactly the files of pictures and folders that are gone.\n"
         "Each folder is entered once, however many links lead to it. Pages and thumbnails take "
         "the place of what stands at their name (a symbolic link is replaced, never followed) "
         "only once they are complete. A page written twice (index.jpg, or a.jpg beside a.bmp) "
         "is named in a warning.\n" +
         kNumbersHelp + "\n" + RunHelp("folders, pages, thumbnails made") + "\n" +
         "Exit status: 0 and \"Done\" on success; 1 when the run fails (files written before "
         "stay); 2 when the numbers are invalid (nothing is written) or on wrong usage.";
}

// The options of a site (--output) and of the files it adds to an album.
void AddSiteOptions(CLI::App& album, AlbumCommandLine& line) {
  // Every option writes straight into line.settings; the pointers of --web-size, --fit and --sort
  // are kept so that TakeSiteDefaults can swap in site defaults where they were not given.
  AlbumSettings& settings = line.settings;
  album
      .add_option("-o,--output", settings.output_folder,
                  "Write the album into SITE, a folder outside DIR, and only read DIR: "
                  "web copies, thumbnails, pages and the originals go there")
      ->type_name("SITE");
  // CheckedTransformer turns each word into its enum value; a word not in the map is refused while
  // CLI11 parses.
  const std::map<std::string, AlbumOriginals> originals{{"link", AlbumOriginals::kLink},
                                                        {"copy", AlbumOriginals::kCopy},
                                                        {"symlink", AlbumOriginals::kSymlink},
                                                        {"none", AlbumOriginals::kNone}};
  album
      .add_option("--originals", settings.originals,
                  "How SITE holds the original pictures: link (a hard link where DIR and SITE "
                  "share a file system, else a copy), copy, symlink or none; default: link")
      ->transform(CLI::CheckedTransformer(originals))
      ->type_name("HOW");
  album.add_flag("--all-formats", settings.all_formats,
                 "In place, also take PNG, WebP, HEIC/HEIF, AVIF, TIFF and GIF pictures (a SITE "
                 "always does); HEIC and TIFF pictures get a web copy, which their pages show");
  album.add_flag("--force", settings.force,
                 "Write into a SITE that holds files Corvelle did not write (they stay)");
  // AddIntegerOption refuses values outside 0 to 65535, and its callback stores an accepted value
  // as int.
  line.web_size_option = AddIntegerOption(
      album, "--web-size",
      "Make a web copy of each picture, a JPEG whose longer side is at most N pixels (never "
      "enlarged), shown on its page; 0 makes none; default: 1600 with --output, else 0",
      0, 65535,
      [&settings](std::int64_t value) { settings.web_size = static_cast<int>(value); });
  line.web_size_option->type_name("N");
  // No pointer is kept here, since the web quality's default is the same with and without
  // --output.
  AddIntegerOption(album, "--web-quality", "JPEG quality of the web copies, 1 to 100; default: 85",
                   1, 100,
                   [&settings](std::int64_t value) { settings.web_quality = static_cast<int>(value); })
      ->type_name("Q");
  const std::map<std::string, ThumbnailFit> fits{{"box", ThumbnailFit::kBox},
                                                 {"crop", ThumbnailFit::kCrop}};
  line.fit_option =
      album
          .add_option("--fit", settings.fit,
                      "box: the whole picture fitted into W x H on white; crop: the box filled "
                      "with the picture's centre; default: crop with --output, else box")
          ->transform(CLI::CheckedTransformer(fits))
          ->type_name("box|crop");
  const std::map<std::string, PictureOrder> orders{{"name", PictureOrder::kName},
                                                   {"natural", PictureOrder::kNatural},
                                                   {"date", PictureOrder::kDate}};
  line.sort_option =
      album
          .add_option("--sort", settings.order,
                      "Order of each folder's pictures: name (as listed), natural (IMG 2 before "
                      "IMG 10) or date (taken, else modified); folders go naturally with natural "
                      "and date; default: natural with --output, else name")
          ->transform(CLI::CheckedTransformer(orders))
          ->type_name("ORDER");
}

// The defaults that differ for a site, where their options are not given.
void TakeSiteDefaults(AlbumCommandLine& line) {
  // Called after parsing, so the option counts and flags are final.
  AlbumSettings& settings = line.settings;
  // Both flags together are refused whether or not --output was given.
  if (line.no_prune && line.prune_option->count() > 0)
    throw UsageError("Give --prune or --no-prune, not both" + std::string(kMoreHelp));
  // In place, --no-prune has nothing to turn off and is refused; the other in-place defaults stay
  // untouched.
  if (!settings.site()) {
    if (line.no_prune) throw UsageError("--no-prune needs --output" + std::string(kMoreHelp));
    return;
  }
  // Only options not given take a site's default: "--output SITE" alone gets kDefaultWebSize,
  // crop, natural order and pruning, while "--output SITE --web-size 0" keeps 0.
  if (line.web_size_option->count() == 0) settings.web_size = kDefaultWebSize;
  if (line.fit_option->count() == 0) settings.fit = ThumbnailFit::kCrop;
  if (line.sort_option->count() == 0) settings.order = PictureOrder::kNatural;
  if (!line.no_prune) settings.prune = true;
  // Checked after the defaults so that it sees the web size the run will use, which is 0 only when
  // --web-size 0 was given.
  if (settings.web_size == 0 && settings.originals == AlbumOriginals::kNone)
    throw UsageError("A site with --web-size 0 and --originals none would show no pictures" +
                     std::string(kMoreHelp));
}

// The defaults go in before the options are added, so CLI11 overwrites them only for options that
// are given.
void AddAlbumOptions(CLI::App& album, AlbumCommandLine& line) {
  AlbumSettings& settings = line.settings;
  settings.width = kDefaultWidth;
  settings.height = kDefaultHeight;
  settings.columns = kDefaultColumns;
  // DIR is positional; its pointer lets TakeRootFolder tell whether it was given at all.
  line.folder_option =
      album.add_option("DIR", line.folder, "Root folder of the album")->type_name("");
  line.root_option =
      album.add_option("--root", settings.root_folder, "Root folder of the album, instead of DIR")
          ->type_name("DIR");
  line.index_option =
      album
          .add_option("--index-template", settings.index_template,
                      "Template of every index.html (\"\" writes empty index pages); default: " +
                          BundledTemplateHelp(kBundledIndexTemplate) + ", or " +
                          kBundledSiteIndexTemplate + " with --output")
          ->type_name("FILE");
  line.picture_option =
      album
          .add_option("--picture-template", settings.picture_template,
                      "Template of every picture page (\"\" writes empty pages); default: " +
                          BundledTemplateHelp(kBundledPictureTemplate) + ", or " +
                          kBundledSitePictureTemplate + " with --output")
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
  // The pages are still written with the thumbnails' names.
  album.add_flag("--skip-thumbs", settings.skip_thumbs,
                 "Make no thumbnails; the pages still name them");
  // A site turns pruning on in TakeSiteDefaults unless --no-prune was given.
  line.prune_option =
      album.add_flag("--prune", settings.prune,
                     "Remove the files that earlier runs with --incremental or --prune (or into "
                     "SITE) wrote for pictures and folders that are gone, unless changed since; "
                     "on with --output");
  // Stored in the command line, not in settings; TakeSiteDefaults turns it into usage errors or
  // into leaving pruning off.
  album.add_flag("--no-prune", line.no_prune, "With --output: keep what earlier runs wrote");
  // The site and run options are added after the album's own.
  AddSiteOptions(album, line);
  AddRunOptions(album, line.run);
}

// The root folder as DIR, or as --root with every option that the long form
// wants; throws UsageError otherwise.
void TakeRootFolder(AlbumCommandLine& line) {
  // Equal answers mean both forms or neither were given: by_position true then means DIR and
  // --root together, false means no root at all.
  const bool by_position = line.folder_option->count() > 0;
  if (by_position == (line.root_option->count() > 0)) {
    throw UsageError(std::string(by_position ? "Give the root folder once: as DIR or as --root DIR"
                                             : "The root folder is missing: give DIR") +
                     kMoreHelp);
  }
  if (by_position) {
    // With --root, CLI11 has already written settings.root_folder; only DIR needs copying.
    line.settings.root_folder = line.folder;
    return;
  }
  // The first missing option in this order is named in the error: index template, picture
  // template, width, height, columns.
  for (const CLI::Option* option : {line.index_option, line.picture_option, line.width_option,
                                    line.height_option, line.columns_option}) {
    if (option->count() == 0)
      throw UsageError(option->get_name() + " is required with --root" + kMoreHelp);
  }
}

// Every check that can fail on the command line comes before anything is read or written, and
// RunAlbum is reached only once all of them pass.
void RunAlbumCommand(AlbumCommandLine& line) {
  AlbumSettings& settings = line.settings;
  TakeRootFolder(line);
  // The numbers are judged together with their options, before site defaults or template lookup
  // are taken.
  CheckSizes(kInvalidNumbersMessage, {{line.width_option, settings.width},
                                      {line.height_option, settings.height},
                                      {line.columns_option, settings.columns}});
  // Usage errors about prune, --output and a site with no pictures come here, before the bundled
  // templates are looked for.
  TakeSiteDefaults(line);
  FillInBundledTemplates(settings, line.index_option->count() > 0,
                         line.picture_option->count() > 0);
  // What can be told wrong before anything is written.
  CheckFolder(settings.root_folder);
  CheckTemplateFile(line.index_option->get_name(), settings.index_template);
  CheckTemplateFile(line.picture_option->get_name(), settings.picture_template);
  // The run options are copied into the settings that RunAlbum reads.
  settings.exact_thumbs = line.run.exact;
  settings.max_pixels = line.run.max_pixels;
  settings.incremental = line.run.incremental;

  RunScreen screen(line.run.quiet);
  // Pictures that got no thumbnail, and pages written twice, do not make
  // the run fail.
  AlbumRunOptions options;
  options.jobs = line.run.jobs;
  // Each event only adds a warning to the screen; none of them stops the run.
  options.on_skipped = [&screen](const std::string& picture, const std::string& reason) {
    screen.warnings().AddSkipped(picture, reason);
  };
  options.on_page_written_twice = [&screen](const std::string& page, const std::string& picture,
                                            const std::string& replaced) {
    screen.warnings().Add(PageWrittenTwiceWarning(page, picture, replaced));
  };
  options.on_warning = [&screen](const std::string& warning) { screen.warnings().Add(warning); };
  // The pictures are counted only when progress is shown; a site counts with the site's walk
  // rules, an in-place run with the default ones.
  if (screen.shows_progress()) {
    screen.ShowStatus("Listing " + settings.root_folder);
    screen.StartProgress(settings.site()
                             ? CountAlbumPictures(settings.root_folder, WalkRules{.site = true})
                             : CountAlbumPictures(settings.root_folder));
    options.on_progress = [&screen](const AlbumProgress& now) {
      screen.ShowProgress(now.pictures_done, now.folder);
    };
  }
  // summary.removed is passed only when pruning was on, and -1 otherwise.
  const AlbumRunSummary summary = RunAlbum(settings, options);
  screen.Finish(summary.folders, summary.pages, summary.thumbnails, summary.skipped,
                settings.prune ? summary.removed : -1);
}

}  // namespace

// The option adder and the runner share one AlbumCommandLine that AddCommand keeps alive for the
// command's lifetime.
void AddAlbumCommand(CLI::App& app) {
  AddCommand<AlbumCommandLine>(app, "album", kAlbumSummary, AlbumFooter(), AddAlbumOptions,
                               RunAlbumCommand);
}

}  // namespace corvelle
