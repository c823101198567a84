// How a command that makes many thumbnails tells a person where it stands:
// a progress line while it runs (through a LinePrinter) and one closing
// line after it.
#pragma once

#include <chrono>
#include <string>

#include "cli/line_printer.h"

namespace corvelle {

class ProgressLine {
 public:
  using Clock = std::chrono::steady_clock;

  // Shows the progress towards `total` pictures on `printer`, timed from
  // `start`.
  ProgressLine(LinePrinter& printer, int total, Clock::time_point start);

  // Redraws the line when the folder has changed or the last drawing is at
  // least a tenth of a second old, so that a fast run does not spend its
  // time on the terminal.
  void Update(int done, const std::string& folder);
  // Redraws the line now.
  void Draw(int done, const std::string& folder, Clock::time_point now);

 private:
  LinePrinter& printer_;
  int total_;
  Clock::time_point start_;
  Clock::time_point last_drawn_;
  std::string last_folder_;
  bool drawn_ = false;
};

// "[DONE/TOTAL pictures] RATE/s, TIME left", the head of the progress line
// (the folder follows it): the rate and the time left once a picture is
// done and half a second has gone by. A done count above the total (the
// tree grew since it was counted) raises the total.
std::string ProgressCounts(int done, int total, double seconds);

// "3 folders, 12 pages, 9 thumbnails, 1 skipped in 0.4 s", without the
// folders and pages when `folders` is negative (the thumbs command).
std::string SummaryLine(int folders, int pages, int thumbnails, int skipped, double seconds);

// Seconds from `start` to now.
double SecondsSince(ProgressLine::Clock::time_point start);

}  // namespace corvelle
