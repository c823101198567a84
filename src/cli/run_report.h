// How a command that makes many thumbnails tells a person where it stands:
// a progress line while it runs (through a LinePrinter), the warnings
// gathered on the way, and the closing lines after it.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "app/run_wording.h"
#include "cli/line_printer.h"
#include "cli/warnings.h"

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

// What a person sees of one album or thumbs run, timed from its creation:
// the progress line on a smart terminal (unless quiet), the warnings, and on
// success the summary line and "Done" on standard output. When it goes
// before Finish (an error ends the run) it still erases the line and prints
// the warnings, so that the error comes last. Only the thread that runs the
// command may call it.
class RunScreen {
 public:
  explicit RunScreen(bool quiet);
  RunScreen(const RunScreen&) = delete;
  RunScreen& operator=(const RunScreen&) = delete;

  DeferredWarnings& warnings() { return warnings_; }
  // Whether a progress line is shown: counting the pictures beforehand is
  // worth it only then.
  bool shows_progress() const { return printer_.active(); }
  // Shows `text` in the line until the progress starts.
  void ShowStatus(std::string_view text);
  // Shows the progress towards `total` pictures from now on.
  void StartProgress(int total);
  // `done` pictures done, working in `folder`; nothing before StartProgress.
  void ShowProgress(int done, const std::string& folder);
  // Erases the line, prints the warnings, then SummaryLine of the counts and
  // "Done".
  void Finish(int folders, int pages, int thumbnails, int skipped, int removed = -1);

 private:
  ProgressLine::Clock::time_point start_;
  // The printer comes after the warnings, so that it clears the line before
  // they are printed, also when the screen goes early.
  DeferredWarnings warnings_;
  LinePrinter printer_;
  std::optional<ProgressLine> progress_;
};

// "[DONE/TOTAL pictures] RATE/s, TIME left", the head of the progress line
// (the folder follows it): the rate and the time left once a picture is
// done and half a second has gone by. A done count above the total (the
// tree grew since it was counted) raises the total.
std::string ProgressCounts(int done, int total, double seconds);

// Seconds from `start` to now.
double SecondsSince(ProgressLine::Clock::time_point start);

}  // namespace corvelle
