/*
 * Fills the two labels from each progress report. The counts line is rewritten on every report.
 * The folder line is rebuilt only when the folder text changes or the view is resized, because
 * eliding it means measuring the text against the label's width. folder_ keeps the full path, so a
 * resize can elide it again at the new width.
 */
#include "gui/progress_view.h"

#include <algorithm>

#include <QFontMetrics>
#include <QLabel>

#include "settings/local_text.h"

namespace corvelle {

ProgressView::ProgressView(QWidget* parent)
    : QWidget(parent), counts_label_(new QLabel(this)), folder_label_(new QLabel(this)) {
  setObjectName(QStringLiteral("progress_view"));
  counts_label_->setObjectName(QStringLiteral("progress_label"));
  folder_label_->setObjectName(QStringLiteral("progress_folder_label"));
}

void ProgressView::ShowProgress(const RunProgress& progress) {
  counts_label_->setText(ProgressCountsText(progress.pictures_done, progress.pictures_total));
  const QString folder = LocalText(progress.folder);
  // Successive reports from one folder carry the same path, and comparing the text skips a new
  // elision for each of them.
  if (folder != folder_) {
    folder_ = folder;
    ShowFolder();
  }
}

void ProgressView::Clear() {
  counts_label_->clear();
  folder_.clear();
  folder_label_->clear();
}

// One line above the other, each half the height.
void ProgressView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // With an odd height such as 41, the counts line gets 20 pixels and the folder line gets the
  // other 21.
  const int half = height() / 2;
  counts_label_->setGeometry(0, 0, width(), half);
  folder_label_->setGeometry(0, half, width(), height() - half);
  ShowFolder();
}

// A folder's path says most at its ends: the root it starts from and the
// folder's own name.
void ProgressView::ShowFolder() {
  folder_label_->setText(
      folder_label_->fontMetrics().elidedText(folder_, Qt::ElideMiddle, folder_label_->width()));
}

QString ProgressCountsText(int done, int total) {
  if (total < 0) return QStringLiteral("Counting pictures");
  // For total 3 and done 5 this gives "5 of 5 pictures". For total 1 and done 0 it gives "0 of 1
  // picture", without the plural s.
  total = std::max(total, done);
  return QStringLiteral("%1 of %2 picture%3").arg(done).arg(total).arg(total == 1 ? "" : "s");
}

}  // namespace corvelle
