// The options that the commands making thumbnails (album and thumbs) share,
// declared and described once: how pictures are read (--exact,
// --max-pixels), which thumbnails are kept (--incremental), how many are
// made at a time (--jobs) and whether a progress line is shown (--quiet).
// --max-pixels alone is also taken by every other command that reads
// pictures.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <CLI/CLI.hpp>

#include "image/codec.h"

namespace corvelle {

struct RunOptions {
  bool exact = false;  // read every picture whole
  std::int64_t max_pixels = kDefaultMaxPixels;
  bool incremental = false;  // keep what is current
  int jobs = 0;              // threads that make thumbnails; 0: one per core
  bool quiet = false;        // no progress line
};

// Adds the shared options to `command`; `options` receives them as the
// command line is read and must outlive the command.
void AddRunOptions(CLI::App& command, RunOptions& options);

// Adds --max-pixels N: pictures that declare more pixels are refused.
// `max_pixels` receives N (at least 1) and holds the default that the help
// shows.
void AddMaxPixelsOption(CLI::App& command, std::int64_t& max_pixels);

// The help's paragraph on threads, the progress line and the closing lines
// of a run whose summary counts `counts` ("thumbnails made") before the
// pictures skipped.
std::string RunHelp(std::string_view counts);

}  // namespace corvelle
