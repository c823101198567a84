// Where a running album stands, in two lines of text: the pictures done of
// the total ("12 of 340 pictures") and the folder being worked on, cut in
// its middle to fit. Empty while no run is shown.
//
// Its labels are named "progress_label" and "progress_folder_label".
#pragma once

#include <QString>
#include <QWidget>

#include "gui/background_run.h"

class QLabel;

namespace corvelle {

class ProgressView : public QWidget {
  Q_OBJECT

 public:
  explicit ProgressView(QWidget* parent = nullptr);

  void ShowProgress(const RunProgress& progress);
  void Clear();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ShowFolder();

  QLabel* counts_label_;
  QLabel* folder_label_;
  QString folder_;
};

// "Counting pictures" while the total is unknown, then "DONE of TOTAL
// pictures"; a done count above the total (the tree grew since it was
// counted) raises the total.
QString ProgressCountsText(int done, int total);

}  // namespace corvelle
