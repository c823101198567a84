// What the harnesses share: a scratch folder for those whose code under test
// reads files, the cap on declared picture sizes that keeps the decoders
// exploring instead of allocating, and the check of a codec's header against
// its reading.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "image/codec.h"
#include "image/image.h"

namespace corvelle::fuzz {

// The pixel limit of the harnesses' reads: pictures declaring more are
// refused from their header.
inline constexpr std::int64_t kMaxPixels = 4'000'000;

// A folder made on first use and removed when the process exits normally.
inline const std::string& ScratchFolder() {
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "corvelle-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) abort();
    static std::string to_remove = pattern;
    atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(to_remove, ignored);
    });
    return pattern;
  }();
  return folder;
}

// Stops the run as a finding when the header a codec read without decoding
// disagrees with the picture that reading gave.
inline void CheckHeaderAgrees(const std::optional<ImageHeader>& header, const Image& image) {
  if (header && (header->width != image.width() || header->height != image.height() ||
                 header->format != image.format()))
    abort();
}

inline void WriteBytes(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace corvelle::fuzz
