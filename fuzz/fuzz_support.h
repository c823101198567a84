// What the harnesses share: a scratch folder for those whose code under test
// reads files, and the cap on declared picture sizes that keeps the decoders
// exploring instead of allocating.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace corvelle::fuzz {

// Pictures declaring more pixels than this are not decoded.
inline constexpr std::uint64_t kMaxPixels = 4'000'000;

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

inline void WriteBytes(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace corvelle::fuzz
