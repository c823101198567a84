/*
 * Registers the options that the thumbnail-making commands share on a CLI11 command, binding each
 * one to a field of a caller-owned RunOptions, and builds the help paragraph on threads and
 * closing lines. Integer options go through AddIntegerOption, which takes a range and a setter
 * lambda. AddRunOptions reuses AddMaxPixelsOption, which reads the current max_pixels as the
 * default shown in help, so the struct must already hold its default when it is registered.
 */
#include "cli/run_options.h"

#include <limits>

#include "cli/number_options.h"
#include "platform/system.h"

namespace corvelle {

namespace {

// More threads than this only cost memory.
constexpr int kMostJobs = 1024;

}  // namespace

void AddRunOptions(CLI::App& command, RunOptions& options) {
  command.add_flag("--exact", options.exact,
                   "Scale every picture from its whole size (slower; without it, large JPEG, "
                   "PNG, TIFF, WebP and HEIF pictures are read at a reduced scale first)");
  AddMaxPixelsOption(command, options.max_pixels);
  command.add_flag("--incremental", options.incremental,
                   "Keep what is current: in an album, each thumbnail and page that the record "
                   "of the last run (.corvelle-manifest at the root) shows unchanged, made from "
                   "the same picture with the same options; with thumbs, each thumbnail newer "
                   "than its picture's last change with the size and format this run would make");
  // Accepts 1 to 1024. The setter captures a reference to options.jobs, so it writes only when -j
  // is given and otherwise leaves the default 0 (one thread per core). The help shows
  // AvailableCores() as it was when the option was registered.
  AddIntegerOption(
      command, "-j,--jobs",
      "Make N thumbnails at a time, each on its own thread (1 to " + std::to_string(kMostJobs) +
          "; 1: one after the other); default: the number of cores, " +
          std::to_string(AvailableCores()) + " here",
      1, kMostJobs, [&jobs = options.jobs](std::int64_t value) { jobs = static_cast<int>(value); })
      ->type_name("N");
  command.add_flag("-q,--quiet", options.quiet,
                   "Show no progress line (it is shown only when standard error is a terminal)");
}

void AddMaxPixelsOption(CLI::App& command, std::int64_t& max_pixels) {
  // The help's default is whatever max_pixels holds at this call, for example kDefaultMaxPixels
  // from the RunOptions initializer. The upper bound is the int64 maximum, so any positive value
  // is taken.
  AddIntegerOption(command, "--max-pixels",
                   "Refuse pictures whose file declares more than N pixels, before reading "
                   "them; default: " +
                       std::to_string(max_pixels),
                   1, std::numeric_limits<std::int64_t>::max(),
                   [&max_pixels](std::int64_t value) { max_pixels = value; })
      ->type_name("N");
}

// `counts` is inserted verbatim: RunHelp("thumbnails made") gives "(thumbnails made, pictures
// skipped, seconds)".
std::string RunHelp(std::string_view counts) {
  return "Thumbnails are made on several threads at once (see --jobs); what is written is the "
         "same with any number. On a terminal a progress line shows the pictures done, the "
         "folder and the time left. On success the last two lines are a summary (" +
         std::string(counts) + ", pictures skipped, seconds) and \"Done\".";
}

}  // namespace corvelle
