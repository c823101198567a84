// The limit of the pictures a command reads.
#include <string>

#include "cli/commands.h"

namespace corvelle {

void AddMaxPixelsOption(CLI::App& command, std::int64_t& max_pixels) {
  command
      .add_option("--max-pixels", max_pixels,
                  "Refuse pictures whose file declares more than N pixels, before reading "
                  "them; default: " +
                      std::to_string(max_pixels))
      ->type_name("N")
      ->check(CLI::PositiveNumber);
}

}  // namespace corvelle
