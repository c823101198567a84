// The options that the commands making thumbnails share: how many threads
// make them, and whether a progress line is shown.
#include <string>

#include "cli/commands.h"
#include "platform/system.h"

namespace corvelle {

namespace {

// More threads than this only cost memory.
constexpr int kMostJobs = 1024;

}  // namespace

void AddJobsAndQuietOptions(CLI::App& command, int& jobs, bool& quiet) {
  command
      .add_option("-j,--jobs", jobs,
                  "Make N thumbnails at a time, each on its own thread (1 to " +
                      std::to_string(kMostJobs) +
                      "; 1: one after the other); default: the number of cores, " +
                      std::to_string(AvailableCores()) + " here")
      ->type_name("N")
      ->check(CLI::Range(1, kMostJobs).description(""));
  command.add_flag("-q,--quiet", quiet,
                   "Show no progress line (it is shown only when standard error is a terminal)");
}

}  // namespace corvelle
