// The main window: root folder, the two templates and the thumbnail numbers,
// and the Start button that runs the album over the folder tree. A thin shell:
// the album engine does the work; the window gathers the fields, holds the
// busy state of a run and shows the outcome.
//
// While a run lasts the window keeps painting and shows the run's progress
// right of Start, and refuses the user's input and every close request.
//
// The widgets carry object names that say what they hold ("root_folder_edit",
// "start_button", ...), by which tests find them.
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
class ProgressView;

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
  bool busy() const { return busy_; }

  // The factor by which the reference layout was scaled so that the default
  // font fits it (1 when it fits as it stands).
  double layout_scale() const { return scale_; }

  // The file dialog that both Open buttons share, with its last choice.
  const OpenDialogState& template_dialog() const { return template_dialog_; }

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
  void CreateMailLink();
  QLineEdit* CreateNumberEdit(QGroupBox* group, const QString& caption, const QString& name,
                              int left, int top);
  void Place(QWidget* widget, int left, int top, int width, int height);
  double ScaleToFitFont() const;
  void ApplyLayout();
  void SetTabOrder();

  // The fields and the check box as one settings record, in both
  // directions; the only place that reads or fills them for a run or the
  // settings file.
  AlbumSettings FieldSettings() const;
  void ShowSettings(const AlbumSettings& settings);
  void LoadSettings();
  void StoreSettings();

  // What the buttons and the mail link do.
  void BrowseForRootFolder();
  void ChooseIndexTemplate();
  void ChoosePictureTemplate();
  void StartAlbum();
  void OpenMailLink();

  // The file chosen in the shared dialog for `field`, kept as its last
  // choice.
  std::optional<QString> ChooseTemplateFile(const QLineEdit& field);
  void RunAlbumOnce();

  std::unique_ptr<WindowDialogs> dialogs_;
  QString config_file_;
  std::vector<Placement> placements_;
  double scale_ = 1.0;
  bool busy_ = false;
  OpenDialogState template_dialog_;

  // Owned by the window as their Qt parent.
  QLineEdit* root_folder_edit_ = nullptr;
  QPushButton* browse_button_ = nullptr;
  QLineEdit* index_template_edit_ = nullptr;
  QPushButton* index_template_button_ = nullptr;
  QLineEdit* picture_template_edit_ = nullptr;
  QPushButton* picture_template_button_ = nullptr;
  QLineEdit* width_edit_ = nullptr;
  QLineEdit* height_edit_ = nullptr;
  QLineEdit* columns_edit_ = nullptr;
  QCheckBox* skip_thumbs_check_ = nullptr;
  QLabel* mail_link_ = nullptr;
  QPushButton* start_button_ = nullptr;
  QPushButton* exit_button_ = nullptr;
  ProgressView* progress_view_ = nullptr;
};

}  // namespace corvelle
