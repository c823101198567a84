// The main window: root folder, the two templates and the thumbnail numbers,
// and the Start button that runs the album over the folder tree. A thin shell:
// the album engine does the work; the window gathers the fields, holds the
// busy state of a run and shows the outcome.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QRect>
#include <QWidget>

#include "gui/window_dialogs.h"

class QCheckBox;
class QCloseEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace corvelle {

struct AlbumSettings;

class MainWindow : public QWidget {
  Q_OBJECT

 public:
  // `dialogs` answers the boxes and dialogs; Qt's own when null. Creating
  // the window fills its fields from the settings file `config_file`
  // ("config.xml" in the current directory when empty); destroying it
  // writes them back there.
  explicit MainWindow(std::unique_ptr<WindowDialogs> dialogs = nullptr, QWidget* parent = nullptr,
                      const QString& config_file = QString());
  ~MainWindow() override;

  // True from the press of Start until its work has ended, whichever way.
  bool Busy() const { return busy_; }

  // The factor by which the reference layout was scaled so that the default
  // font fits it (1 when it fits as it stands).
  double LayoutScale() const { return scale_; }

  QGroupBox* GroupBox1;
  QLineEdit* edRootFolder;
  QPushButton* btnBrowse;
  QGroupBox* GroupBox4;
  QLineEdit* edMainTemplate;
  QPushButton* btnMainTemplate;
  QGroupBox* GroupBox5;
  QLineEdit* edPictureTemplate;
  QPushButton* btnPictureTemplate;
  QGroupBox* GroupBox2;
  QLineEdit* lbledWidth;
  QLineEdit* lbledHeight;
  QLineEdit* lbledColumns;
  QLabel* lbledWidthLabel;
  QLabel* lbledHeightLabel;
  QLabel* lbledColumnsLabel;
  QCheckBox* chkSkipThumbs;
  QLabel* Label1;
  QPushButton* btnStart;
  QPushButton* btnExit;
  OpenDialogState OpenDialog1;

 public slots:
  void btnBrowseClick();
  void btnMainTemplateClick();
  void btnPictureTemplateClick();
  void btnStartClick();
  void btnExitClick();
  void Label1Click();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class BusyScope;

  struct Placement {
    QWidget* widget;
    QRect reference;
  };

  void CreateControls();
  QLineEdit* CreateLabeledEdit(const QString& caption, const QString& name, int left, int top,
                               QLabel** label);
  void Place(QWidget* widget, int left, int top, int width, int height);
  double ScaleToFitFont() const;
  void ApplyLayout();
  void SetTabOrder();

  void FormCreate();
  void FormDestroy();
  void FormCloseQuery(bool& can_close);
  void LoadSettings();
  void StoreSettings();

  bool ValidateInput();
  void RunAlbumOnce();
  AlbumSettings CurrentSettings() const;
  std::optional<QString> RunOpenDialog1();

  std::unique_ptr<WindowDialogs> dialogs_;
  QString config_file_;
  std::vector<Placement> placements_;
  double scale_ = 1.0;
  bool busy_ = false;
};

}  // namespace corvelle
