/*
 * Splits paths at the last '/', folds only ASCII letters for case, and matches Windows-style
 * masks, all as plain string work. FolderPart and FileNamePart both cut at LastDelimiter.
 * ExtensionOf and WithoutExtension share ExtensionStart, which ignores dots in the folder part.
 * JoinPath builds on AddPathDelimiter. SameTextAscii and the mask match compare through
 * UpperAscii, so no locale changes a result.
 */
#include "platform/paths.h"

namespace corvelle {

std::string::size_type LastDelimiter(std::string_view path) {
  auto pos = path.find_last_of(kPathDelimiter);
  return pos == std::string_view::npos ? std::string::npos : pos;
}

std::string FolderPart(std::string_view path) {
  auto pos = LastDelimiter(path);
  // The delimiter stays with the folder: "/pics/a.jpg" gives "/pics/", and FileNamePart gives
  // "a.jpg", so the two put together give the path back.
  return pos == std::string::npos ? std::string() : std::string(path.substr(0, pos + 1));
}

std::string FileNamePart(std::string_view path) {
  auto pos = LastDelimiter(path);
  return std::string(pos == std::string::npos ? path : path.substr(pos + 1));
}

static std::string::size_type ExtensionStart(std::string_view path) {
  auto dot = path.find_last_of('.');
  if (dot == std::string_view::npos) return std::string::npos;
  auto delim = LastDelimiter(path);
  // A dot that lies only in the folder part is no extension: "a.b/c" gives npos.
  if (delim != std::string::npos && dot < delim) return std::string::npos;
  return dot;
}

std::string ExtensionOf(std::string_view path) {
  auto dot = ExtensionStart(path);
  return dot == std::string::npos ? std::string() : std::string(path.substr(dot));
}

std::string WithoutExtension(std::string_view path) {
  auto dot = ExtensionStart(path);
  return std::string(dot == std::string::npos ? path : path.substr(0, dot));
}

std::string AddPathDelimiter(std::string_view path) {
  std::string result(path);
  if (result.empty() || !IsPathDelimiter(result.back())) result += kPathDelimiter;
  return result;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string result = AddPathDelimiter(folder);
  result += name;
  return result;
}

static char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

std::string AsciiUpper(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = UpperAscii(c);
  return result;
}

bool SameTextAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

// Classic wildcard match with backtracking to the last '*'.
static bool WildcardMatch(std::string_view name, std::string_view mask) {
  // `star` holds the mask index of the last '*' seen, and `resume` the name index up to which that
  // star has consumed; npos means no star yet, so a mismatch fails at once.
  std::size_t n = 0, m = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || UpperAscii(mask[m]) == UpperAscii(name[n]))) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      star = m++;
      resume = n;
    } else if (star != std::string_view::npos) {
      // Backtrack: let the last '*' swallow one more name byte and retry the mask after it; for
      // "ab.jpg" against "*.jpg" the star takes "a", then "ab", before ".jpg" lines up.
      m = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  // Only stars may be left over in the mask, and the loop above skips them, so "abc" matches
  // "abc*".
  return m == mask.size();
}

bool MatchesMask(std::string_view name, std::string_view mask) {
  // A name with a dot must match the mask as given; only a dotless name gets a second try without
  // the trailing ".*", so "readme" matches both "readme.*" and "*.*".
  if (WildcardMatch(name, mask)) return true;
  // "name.*" also matches "name": the dot and an empty extension may be absent.
  if (mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*" &&
      name.find('.') == std::string_view::npos)
    return WildcardMatch(name, mask.substr(0, mask.size() - 2));
  return false;
}

}  // namespace corvelle
