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
#include "image/stream.h"
#include "platform/errors.h"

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

// Reads the picture at the start of `stream` with `codec` as `options` say,
// after its header alone; the facts, or nothing for a refused file (a
// result, not a finding). Stops the run as a finding when the header
// disagrees with the picture read.
inline std::optional<ReadResult> ReadCheckingHeader(const Codec& codec, Stream& stream,
                                                    const ReadOptions& options, Image& image) {
  stream.SetPosition(0);
  const std::optional<ImageHeader> header = codec.ReadHeader(stream);
  stream.SetPosition(0);
  try {
    const ReadResult facts = codec.ReadPicture(stream, image, options, {});
    CheckHeaderAgrees(header, image);
    return facts;
  } catch (const Error&) {
    return std::nullopt;
  }
}

inline void WriteBytes(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace corvelle::fuzz
