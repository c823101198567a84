// corvelle-cli convert: reads a picture with the codec registered for its
// extension and writes it with the codec registered for the target's.
#include <memory>
#include <string>

#include "cli/commands.h"
#include "cli/input_checks.h"
#include "cli/run_options.h"
#include "image/registry.h"
#include "image/save_replacing.h"

namespace corvelle {

void AddConvertCommand(CLI::App& app) {
  CLI::App* convert = app.add_subcommand(
      "convert", "Read IN and write it as OUT, each in the format of its file extension.");
  convert->footer(
      "Formats: BMP (written uncompressed), JPG/JPEG, PNG and WEBP (written lossy); GIF,\n"
      "TIF/TIFF, HEIC/HEIF and AVIF are read only. The picture keeps its size, pixel format,\n"
      "palette and resolution as far as the target format holds them; JPEG takes only Gray8\n"
      "and Rgb24 pictures. Transparent pixels are put on white.\n"
      "OUT is replaced only once it is complete: after a failure it is as it was before.\n"
      "Exit status: 0 on success, 1 when IN cannot be read or OUT cannot be written\n"
      "(the message goes to stderr), 2 on wrong usage.");

  auto in_file = std::make_shared<std::string>();
  auto out_file = std::make_shared<std::string>();
  auto options = std::make_shared<ReadOptions>();
  AddMaxPixelsOption(*convert, options->max_pixels);
  convert->add_option("IN", *in_file, "Picture to read")->required();
  convert->add_option("OUT", *out_file, "Picture to write (created or replaced)")->required();

  convert->callback([in_file, out_file, options] {
    // Both codecs first, so that an unknown target format fails before any work.
    const std::shared_ptr<const Codec> reader = CodecForPictureFile(*in_file);
    const std::shared_ptr<const Codec> writer = CodecForPictureFile(*out_file);
    Image picture;
    reader->ReadPictureFile(*in_file, picture, *options);

    SaveReplacing(picture, *writer, *out_file);
  });
}

}  // namespace corvelle
