// PaletteMatcher: finds the palette entry nearest to a colour, with a
// direct-mapped cache of the colours asked for. Each palette image owns one
// for its own palette (Image::ColourMatcher).
#pragma once

#include <cstdint>

#include "image/image_format.h"

namespace corvelle {

class PaletteMatcher {
 public:
  static constexpr int kCacheSlots = 1020;
  // Reads `palette` where it lies, so it must outlive the matcher.
  explicit PaletteMatcher(const Palette& palette);
  explicit PaletteMatcher(Palette&&) = delete;
  // The entry with the smallest squared distance in red, green and blue (the
  // lower index on a tie; 0 for a palette without entries). Every call
  // updates the cache and the counters, so a matcher is for one thread.
  std::int16_t Lookup(ColourRGB colour);
  std::uint32_t Hits() const { return hits_; }
  std::uint32_t Misses() const { return misses_; }

 private:
  struct Slot {
    ColourRGB colour = 0;
    std::int16_t index = -1;
  };
  const Palette& palette_;
  Slot cache_[kCacheSlots];
  std::uint32_t hits_ = 0;
  std::uint32_t misses_ = 0;
};

}  // namespace corvelle
