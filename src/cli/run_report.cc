/*
 * Draws the progress line and the closing lines of a run. RunScreen starts its clock on
 * construction. StartProgress then creates a ProgressLine that shares that start and the printer,
 * and ShowProgress forwards to it only after that call. Update limits redraws to one per 100 ms
 * unless the folder changes, and Draw formats the head through ProgressCounts. Finish clears the
 * line and flushes the warnings to stderr, then writes the summary and "Done" to stdout.
 */
#include "cli/run_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

namespace corvelle {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
// Before this, a rate says more about start-up than about the run.
constexpr double kRateAfterSeconds = 0.5;

// "M:SS" or "H:MM:SS".
std::string Duration(double seconds) {
  // Negative input is clamped to zero and rounded to whole seconds: 3725.4 becomes 3725, giving
  // "1:02:05", while 75 gives "1:15".
  const long long whole = std::llround(std::max(0.0, seconds));
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                  whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
  }
  return text;
}

}  // namespace

ProgressLine::ProgressLine(LinePrinter& printer, int total, Clock::time_point start)
    : printer_(printer), total_(total), start_(start) {}

void ProgressLine::Update(int done, const std::string& folder) {
  const Clock::time_point now = Clock::now();
  // The first call always draws, because drawn_ starts false.
  if (drawn_ && folder == last_folder_ && now - last_drawn_ < kRedrawInterval) return;
  Draw(done, folder, now);
}

void ProgressLine::Draw(int done, const std::string& folder, Clock::time_point now) {
  const double seconds = std::chrono::duration<double>(now - start_).count();
  printer_.Print(ProgressCounts(done, total_, seconds) + "  ", folder);
  last_drawn_ = now;
  last_folder_ = folder;
  drawn_ = true;
}

RunScreen::RunScreen(bool quiet)
    : start_(ProgressLine::Clock::now()), printer_(LinePrinter::ForStandardError(quiet)) {}

void RunScreen::ShowStatus(std::string_view text) { printer_.Print(text); }

// A second call replaces the earlier line, restarting its throttle state.
void RunScreen::StartProgress(int total) { progress_.emplace(printer_, total, start_); }

void RunScreen::ShowProgress(int done, const std::string& folder) {
  if (progress_) progress_->Update(done, folder);
}

void RunScreen::Finish(int folders, int pages, int thumbnails, int skipped, int removed) {
  printer_.Clear();
  warnings_.Print();
  std::cout << SummaryLine(folders, pages, thumbnails, skipped, SecondsSince(start_), removed)
            << '\n'
            << "Done" << std::endl;
}

std::string ProgressCounts(int done, int total, double seconds) {
  total = std::max(total, done);
  std::string text = "[" + std::to_string(done) + "/" + std::to_string(total) + " pictures]";
  // Requiring done > 0 keeps the rate from being zero, so the time-left division below never
  // divides by zero.
  if (done > 0 && seconds >= kRateAfterSeconds) {
    const double rate = done / seconds;
    char figure[32];
    std::snprintf(figure, sizeof figure, " %.1f/s", rate);
    text += figure;
    // For example, done 10 after 4 s with a total of 50 gives a rate of 2.5, shown as " 2.5/s",
    // and 40 / 2.5 = 16 s, shown as "0:16 left".
    text += ", " + Duration((total - done) / rate) + " left";
  }
  return text;
}

double SecondsSince(ProgressLine::Clock::time_point start) {
  return std::chrono::duration<double>(ProgressLine::Clock::now() - start).count();
}

}  // namespace corvelle
