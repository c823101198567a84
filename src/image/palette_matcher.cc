/*
 * Finds the nearest palette entry by a linear search over the counted entries, remembering each
 * answer in one cache slot chosen by the colour's value.
 */
#include "image/palette_matcher.h"

#include <algorithm>
#include <climits>

namespace corvelle {

PaletteMatcher::PaletteMatcher(const Palette& palette) : palette_(palette) {}

std::int16_t PaletteMatcher::Lookup(ColourRGB colour) {
  // Slot by remainder: 0x0000FF goes to slot 255 and 0x000400 (1024) to slot 4; a new colour
  // replaces the one in its slot.
  Slot& slot = cache_[colour % kCacheSlots];
  if (slot.index >= 0 && slot.colour == colour) {
    ++hits_;
    return slot.index;
  }
  ++misses_;
  const int red = (colour >> 16) & 0xFF, green = (colour >> 8) & 0xFF, blue = colour & 0xFF;
  // The count is capped at the 256 entries the record holds.
  const int count = std::min<int>(palette_.count, static_cast<int>(palette_.entries.size()));
  std::int32_t best = INT32_MAX;
  std::int16_t result = 0;
  for (int i = 0; i < count; ++i) {
    const PaletteEntry& e = palette_.entries[i];
    const int dr = red - e.red, dg = green - e.green, db = blue - e.blue;
    const std::int32_t d = dr * dr + dg * dg + db * db;
    if (d < best) {
      best = d;
      result = static_cast<std::int16_t>(i);
      if (d == 0) break;
    }
  }
  slot.colour = colour;
  slot.index = result;
  return result;
}

}  // namespace corvelle
