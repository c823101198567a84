// corvelle-cli convert: reads a picture with the image class registered for
// its extension and writes it with the class registered for the target's.
#include <memory>
#include <string>

#include "cli/commands.h"
#include "cli/save_replacing.h"
#include "image/registry.h"

namespace corvelle {

void AddConvertCommand(CLI::App& app) {
  CLI::App* convert = app.add_subcommand(
      "convert", "Read IN and write it as OUT, each in the format of its file extension.");
  convert->footer(
      "Formats: BMP (written uncompressed) and JPG/JPEG. The picture keeps its size, pixel\n"
      "format, palette and resolution; JPEG takes only Gray8 and Rgb24 pictures.\n"
      "OUT is replaced only once it is complete: after a failure it is as it was before.\n"
      "Exit status: 0 on success, 1 when IN cannot be read or OUT cannot be written\n"
      "(the message goes to stderr), 2 on wrong usage.");

  auto in_file = std::make_shared<std::string>();
  auto out_file = std::make_shared<std::string>();
  convert->add_option("IN", *in_file, "Picture to read")->required();
  convert->add_option("OUT", *out_file, "Picture to write (created or replaced)")->required();

  convert->callback([in_file, out_file] {
    // Both classes first, so that an unknown target format fails before any work.
    std::unique_ptr<Image> source = CreateGraphicForFile(*in_file);
    std::unique_ptr<Image> target = CreateGraphicForFile(*out_file);
    source->LoadFromFile(*in_file);
    target->Assign(source.get());

    SaveReplacing(*target, *out_file);
  });
}

}  // namespace corvelle
