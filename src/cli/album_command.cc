// corvelle-cli album: the album run over a folder tree, driven by the same
// texts that the main window's fields hold.
#include <iostream>
#include <memory>
#include <string>

#include "app/album.h"
#include "app/integer_text.h"
#include "cli/commands.h"
#include "cli/warnings.h"

namespace corvelle {

void AddAlbumCommand(CLI::App& app) {
  CLI::App* album = app.add_subcommand(
      "album",
      "Write index.html and one page per picture (JPEG or BMP) in ROOT and, depth first, in "
      "every folder beneath it.");
  album->footer(
      "Template tags, written <#NAME> anywhere in a template (case matters):\n"
      "  FOLDERS      a table linking each subfolder's index.html, one per row\n"
      "  THUMBSTABLE  a table of thumbnails in COLUMNS columns, each linking its picture page\n"
      "  PICNAME      the picture's name without its extension\n"
      "  PICTURE      an <img> element showing the picture\n"
      "  LINK_PREV    the previous picture's page, or # for the first picture\n"
      "  LINK_NEXT    the next picture's page, or # for the last picture\n"
      "Both tables have the class albumtable. Thumbnails are named NAME_thumb.EXT.\n"
      "Numbers: decimal, or hexadecimal after $, x or 0x; they must be above 0.\n"
      "Exit status: 0 and \"Done\" on success; 1 when the run fails (files written before "
      "stay); 2 when the numbers are invalid (nothing is written).");

  auto settings = std::make_shared<AlbumSettings>();
  album->add_option("--root", settings->root_folder, "Root folder of the album")
      ->required()
      ->type_name("DIR");
  album
      ->add_option("--index-template", settings->index_template,
                   "Template of every index.html (\"\" writes empty index pages)")
      ->required()
      ->type_name("FILE");
  album
      ->add_option("--picture-template", settings->picture_template,
                   "Template of every picture page (\"\" writes empty pages)")
      ->required()
      ->type_name("FILE");
  album->add_option("--width", settings->width, "Thumbnail width in pixels")
      ->required()
      ->type_name("W");
  album->add_option("--height", settings->height, "Thumbnail height in pixels")
      ->required()
      ->type_name("H");
  album->add_option("--columns", settings->columns, "Thumbnail columns of THUMBSTABLE")
      ->required()
      ->type_name("C");
  album->add_flag("--skip-thumbs", settings->skip_thumbs,
                  "Make no thumbnails; the pages still name them");

  album->callback([settings] {
    if (!ValidateInput(settings->width, settings->height, settings->columns))
      throw UsageError(kInvalidNumbersMessage);
    // Pictures that got no thumbnail do not make the run fail.
    DeferredWarnings warnings;
    RunAlbum(*settings, [&warnings](const std::string& picture, const std::string& reason) {
      warnings.AddSkipped(picture, reason);
    });
    std::cout << "Done" << std::endl;
  });
}

}  // namespace corvelle
