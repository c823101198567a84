// A hash of a file's bytes, to tell later whether the file still holds
// what was written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvelle {

// A 64-bit hash of bytes (MurmurHash64A): tells whether a file still holds
// what was written, not a defence against anyone forging it.
std::uint64_t ContentHash(std::string_view bytes);
// ContentHash of the regular file `path` (not a link); nothing when it
// cannot be read.
std::optional<std::uint64_t> FileContentHash(const std::string& path);

}  // namespace corvelle
