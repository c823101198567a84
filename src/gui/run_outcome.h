// What an album run did, as the window tells it when the run is over: the
// summary and the warnings, worded as the command line words its closing
// line and its warnings, so that a person reads the same in both.
#pragma once

#include <QString>
#include <string>
#include <vector>

#include "app/album.h"

namespace corvelle {

struct RunOutcome {
  AlbumRunSummary summary;
  // One line each, in the order the run told them.
  std::vector<std::string> warnings;
  double seconds = 0.0;
};

// "skipped PICTURE: REASON": a picture that got no thumbnail.
std::string SkippedWarning(const std::string& picture, const std::string& reason);

// "PAGE is written twice: the page of PICTURE replaces ...": the folder's
// index page when `replaced` is empty, else the page of `replaced`.
std::string PageWrittenTwiceWarning(const std::string& page, const std::string& picture,
                                    const std::string& replaced);

// "3 folders, 12 pages, 9 thumbnails, 1 skipped in 0.4 s".
QString SummaryText(const RunOutcome& outcome);

// The warnings, one a line; empty when there are none.
QString WarningsText(const RunOutcome& outcome);

}  // namespace corvelle
