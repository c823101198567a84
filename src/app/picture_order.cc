/*
 * Orders the names of pictures and folders. The natural comparison reads digit runs as numbers and
 * other bytes without ASCII case. The date order gives each picture a text key from its Exif date
 * or modification time, then sorts by it. Both sorts are stable.
 */
#include "app/picture_order.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "app/picture_facts.h"
#include "platform/directory.h"
#include "platform/paths.h"
#include "platform/system.h"

namespace corvelle {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The run of digits at `text`[i...], without its leading zeros.
std::string_view DigitRun(std::string_view text, std::size_t& i, std::size_t& zeros) {
  const std::size_t start = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  std::size_t first = start;
  while (first + 1 < i && text[first] == '0') ++first;
  zeros = first - start;
  return text.substr(first, i - first);
}

// -1, 0 or 1 as `a` sorts before, with or after `b` naturally.
int NaturalCompare(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  int zeros_tie = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      std::size_t zeros_a = 0, zeros_b = 0;
      const std::string_view x = DigitRun(a, i, zeros_a);
      const std::string_view y = DigitRun(b, j, zeros_b);
      // With leading zeros gone, a longer run is a greater number, and runs of equal length
      // compare as text, so runs of any length never overflow.
      if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
      if (x != y) return x < y ? -1 : 1;
      // Only the first difference in leading zeros is kept, and it decides only when all else is
      // equal: "7" before "007".
      if (zeros_tie == 0 && zeros_a != zeros_b) zeros_tie = zeros_a < zeros_b ? -1 : 1;
      continue;
    }
    const auto x = static_cast<unsigned char>(AsciiUpper(a[i]));
    const auto y = static_cast<unsigned char>(AsciiUpper(b[j]));
    if (x != y) return x < y ? -1 : 1;
    ++i;
    ++j;
  }
  // When one name is a prefix of the other, the shorter sorts first.
  if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
  if (zeros_tie != 0) return zeros_tie;
  // Names that differ only in case fall back to bytes: "A" (65) before "a" (97).
  return a == b ? 0 : (a < b ? -1 : 1);
}

// A text that sorts as the moment `picture` was taken: its Exif date
// ("YYYY:MM:DD HH:MM:SS"), else its modification time in the same form.
std::string DateKey(const std::string& picture) {
  const PictureFacts facts = ReadPictureFacts(picture);
  // A picture with neither date gets an empty key and sorts before all dated ones.
  if (facts.taken && facts.taken->size() == 19) return *facts.taken;
  const std::optional<std::int64_t> modified = RegularFileModified(picture, true);
  return modified ? LocalTimeText(*modified) : std::string();
}

}  // namespace

bool NaturalLess(std::string_view a, std::string_view b) { return NaturalCompare(a, b) < 0; }

void SortPictures(const std::string& folder, PictureOrder order, std::vector<std::string>& pictures) {
  if (order == PictureOrder::kNatural) {
    std::stable_sort(pictures.begin(), pictures.end(),
                     [](const std::string& a, const std::string& b) { return NaturalLess(a, b); });
  } else if (order == PictureOrder::kDate) {
    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(pictures.size());
    // Keys are read once per picture, before sorting, not in the comparator.
    for (std::string& name : pictures) keyed.emplace_back(DateKey(JoinPath(folder, name)), std::move(name));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
      if (a.first != b.first) return a.first < b.first;
      return NaturalLess(a.second, b.second);
    });
    for (std::size_t i = 0; i < keyed.size(); ++i) pictures[i] = std::move(keyed[i].second);
  }
}

void SortFolders(PictureOrder order, std::vector<std::string>& folders) {
  if (order == PictureOrder::kName) return;
  std::stable_sort(folders.begin(), folders.end(),
                   [](const std::string& a, const std::string& b) { return NaturalLess(a, b); });
}

}  // namespace corvelle
