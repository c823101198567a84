// What an album run did, as the window tells it when the run is over: the
// summary and the warnings, worded by app/run_wording.h as the command line
// words its closing line and its warnings.
#pragma once

#include <QString>
#include <string>
#include <vector>

#include "app/album.h"
#include "app/run_wording.h"

namespace corvelle {

struct RunOutcome {
  AlbumRunSummary summary;
  // One line each, in the order the run told them.
  std::vector<std::string> warnings;
  double seconds = 0.0;
};

// "3 folders, 12 pages, 9 thumbnails, 1 skipped in 0.4 s".
QString SummaryText(const RunOutcome& outcome);

// The warnings, one a line; empty when there are none.
QString WarningsText(const RunOutcome& outcome);

}  // namespace corvelle
