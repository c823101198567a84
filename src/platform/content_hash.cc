#include "platform/content_hash.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/directory.h"
#include "platform/errors.h"
#include "platform/file.h"

namespace corvelle {

namespace {

// MurmurHash64A over bytes that arrive in pieces: eight bytes at a time,
// then the rest. The length goes in first, so it is known beforehand.
class ContentHasher {
 public:
  explicit ContentHasher(std::uint64_t length) : hash_(0x5bd1e995u ^ (length * kMultiplier)) {}

  void Add(std::string_view bytes) {
    while (!bytes.empty()) {
      const std::size_t take = std::min<std::size_t>(8 - pending_size_, bytes.size());
      std::memcpy(pending_ + pending_size_, bytes.data(), take);
      pending_size_ += take;
      bytes.remove_prefix(take);
      if (pending_size_ < 8) return;
      std::uint64_t word;
      std::memcpy(&word, pending_, 8);
      word *= kMultiplier;
      word ^= word >> kShift;
      word *= kMultiplier;
      hash_ ^= word;
      hash_ *= kMultiplier;
      pending_size_ = 0;
    }
  }

  std::uint64_t Finish() {
    std::uint64_t hash = hash_;
    if (pending_size_ > 0) {
      std::uint64_t rest = 0;
      for (std::size_t k = pending_size_; k-- > 0;) rest = rest << 8 | static_cast<unsigned char>(pending_[k]);
      hash ^= rest;
      hash *= kMultiplier;
    }
    hash ^= hash >> kShift;
    hash *= kMultiplier;
    hash ^= hash >> kShift;
    return hash;
  }

 private:
  static constexpr std::uint64_t kMultiplier = 0xc6a4a7935bd1e995;
  static constexpr int kShift = 47;
  std::uint64_t hash_;
  char pending_[8] = {};
  std::size_t pending_size_ = 0;
};

}  // namespace

std::uint64_t ContentHash(std::string_view bytes) {
  ContentHasher hasher(bytes.size());
  hasher.Add(bytes);
  return hasher.Finish();
}

std::optional<std::uint64_t> FileContentHash(const std::string& path) {
  // Read through a small buffer: an original of a site may be a photograph
  // of many megabytes.
  const std::optional<FileStamp> stamp = StampOf(path, false);
  if (!stamp) return std::nullopt;
  try {
    File file(path, File::Mode::kRead);
    ContentHasher hasher(stamp->size);
    std::array<char, 65536> buffer;
    std::uint64_t total = 0;
    while (std::size_t count = file.Read(buffer.data(), buffer.size())) {
      hasher.Add(std::string_view(buffer.data(), count));
      total += count;
    }
    // A file that changed its length while it was read has no hash.
    if (total != stamp->size) return std::nullopt;
    return hasher.Finish();
  } catch (const FileError&) {
    return std::nullopt;
  }
}

}  // namespace corvelle
