/*
 * Turns a finished run's outcome into the texts shown when it ends. The counts and time go through
 * the shared SummaryLine wording, and each warning goes through LocalText before the warnings are
 * joined by newlines.
 */
#include "gui/run_outcome.h"

#include <QStringList>

#include "settings/local_text.h"

namespace corvelle {

QString SummaryText(const RunOutcome& outcome) {
  const AlbumRunSummary& summary = outcome.summary;
  return QString::fromStdString(SummaryLine(summary.folders, summary.pages, summary.thumbnails,
                                            summary.skipped, outcome.seconds));
}

QString WarningsText(const RunOutcome& outcome) {
  QStringList lines;
  for (const std::string& warning : outcome.warnings) lines << LocalText(warning);
  return lines.join(QLatin1Char('\n'));
}

}  // namespace corvelle
