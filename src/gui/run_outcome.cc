#include "gui/run_outcome.h"

#include <utility>

#include <QStringList>

#include "settings/local_text.h"

namespace corvelle {

std::string SkippedWarning(const std::string& picture, const std::string& reason) {
  return "skipped " + picture + ": " + reason;
}

std::string PageWrittenTwiceWarning(const std::string& page, const std::string& picture,
                                    const std::string& replaced) {
  const std::string what = replaced.empty() ? "the folder's index page" : "the page of " + replaced;
  return page + " is written twice: the page of " + picture + " replaces " + what;
}

QString SummaryText(const RunOutcome& outcome) {
  const AlbumRunSummary& summary = outcome.summary;
  const std::pair<int, const char*> counts[] = {
      {summary.folders, "folder"}, {summary.pages, "page"}, {summary.thumbnails, "thumbnail"}};
  QStringList parts;
  for (const auto& [count, noun] : counts)
    parts << QStringLiteral("%1 %2%3").arg(count).arg(noun).arg(count == 1 ? "" : "s");
  parts << QStringLiteral("%1 skipped in %2 s")
               .arg(summary.skipped)
               .arg(QString::asprintf("%.1f", outcome.seconds));
  return parts.join(QStringLiteral(", "));
}

QString WarningsText(const RunOutcome& outcome) {
  QStringList lines;
  for (const std::string& warning : outcome.warnings) lines << LocalText(warning);
  return lines.join(QLatin1Char('\n'));
}

}  // namespace corvelle
