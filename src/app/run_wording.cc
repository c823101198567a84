/*
 * Builds the plain-text lines a run shows: one-line warnings for skipped, damaged or twice-written
 * pictures, and the closing summary. Each function is a pure string concatenation with no shared
 * state.
 */
#include "app/run_wording.h"

#include <cstdio>

namespace corvelle {

namespace {

// Any count other than one takes an "s": 0 gives "0 folders" and 1 gives "1 folder".
std::string Counted(int count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

}  // namespace

std::string SkippedWarning(const std::string& picture, const std::string& reason) {
  return "skipped " + picture + ": " + reason;
}

std::string DamagedPictureWarning(const std::string& picture, const std::string& warning) {
  return "damaged " + picture + ": " + warning;
}

std::string PageWrittenTwiceWarning(const std::string& page, const std::string& picture,
                                    const std::string& replaced) {
  // An empty `replaced` means the page overwritten was the folder's index page.
  const std::string what = replaced.empty() ? "the folder's index page" : "the page of " + replaced;
  return page + " is written twice: the page of " + picture + " replaces " + what;
}

std::string SummaryLine(int folders, int pages, int thumbnails, int skipped, double seconds,
                        int removed) {
  std::string line;
  // A negative folder count drops both the folder and the page parts. The skipped count is never
  // given a plural noun.
  if (folders >= 0) line = Counted(folders, "folder") + ", " + Counted(pages, "page") + ", ";
  line += Counted(thumbnails, "thumbnail") + ", " + std::to_string(skipped) + " skipped";
  if (removed >= 0) line += ", " + std::to_string(removed) + " removed";
  char time[32];
  // One decimal place, so 0.43 seconds reads "0.4". snprintf truncates to the buffer rather than
  // writing past it.
  std::snprintf(time, sizeof time, "%.1f", seconds);
  return line + " in " + time + " s";
}

}  // namespace corvelle
