// The --max-pixels option of every command that reads pictures.
#pragma once

#include <cstdint>

#include <CLI/CLI.hpp>

namespace corvelle {

// Adds --max-pixels N to `command`, storing N (at least 1) in `max_pixels`,
// which holds the default shown in the help.
void AddMaxPixelsOption(CLI::App& command, std::int64_t& max_pixels);

}  // namespace corvelle
