#include "gui/main_window.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>

#include "app/album_settings.h"
#include "app/integer_text.h"
#include "gui/background_run.h"
#include "gui/input_refusal.h"
#include "gui/progress_view.h"
#include "gui/run_outcome.h"
#include "settings/config_file.h"
#include "settings/local_text.h"

namespace corvelle {
namespace {

// The reference layout: client area and the window's place on the screen.
constexpr int kClientWidth = 349;
constexpr int kClientHeight = 361;
constexpr int kScreenLeft = 468;
constexpr int kScreenTop = 241;

// Caption labels sit this far above their edits.
constexpr int kCaptionGap = 3;
constexpr int kCaptionHeight = 13;

// Room a group box title needs above its first control, beyond the text.
constexpr int kGroupTitleSlack = 4;
constexpr int kGroupFirstControlTop = 20;

int Scaled(int value, double factor) { return static_cast<int>(std::lround(value * factor)); }

// The size a push button needs to show its text: the text plus the style's
// margin and frame (without any minimum width the style may prefer).
QSize ButtonTextSize(const QPushButton& button) {
  QStyleOptionButton option;
  option.initFrom(&button);
  option.text = button.text();
  QSize text = button.fontMetrics().size(Qt::TextShowMnemonic, button.text());
  int padding = button.style()->pixelMetric(QStyle::PM_ButtonMargin, &option, &button) +
                2 * button.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &button);
  return text + QSize(padding, padding);
}

}  // namespace

// Busy and the busy pointer for as long as Start's work lasts; both are
// cleared however that work ends, and the run's progress with them.
class MainWindow::BusyScope {
 public:
  explicit BusyScope(MainWindow& window) : window_(window) {
    window_.busy_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~BusyScope() {
    window_.progress_view_->Clear();
    QApplication::restoreOverrideCursor();
    window_.busy_ = false;
  }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  MainWindow& window_;
};

MainWindow::MainWindow(std::unique_ptr<WindowDialogs> dialogs, QWidget* parent,
                       const QString& config_file)
    : QWidget(parent,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                  Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                  Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      dialogs_(dialogs ? std::move(dialogs) : std::make_unique<QtWindowDialogs>()),
      config_file_(config_file.isEmpty() ? QString::fromLatin1(kConfigFileName) : config_file) {
  setObjectName(QStringLiteral("main_window"));
  setWindowTitle(QStringLiteral("Corvelle"));
  template_dialog_.filters = {QStringLiteral("HTML files (*.html *.htm)"),
                              QStringLiteral("All files (*)")};
  template_dialog_.filter_index = 0;
  CreateControls();
  scale_ = ScaleToFitFont();
  ApplyLayout();
  SetTabOrder();
  LoadSettings();
}

MainWindow::~MainWindow() { StoreSettings(); }

void MainWindow::CreateControls() {
  auto group = [this](const QString& name, const QString& title, int top, int height) {
    auto* box = new QGroupBox(title, this);
    box->setObjectName(name);
    Place(box, 0, top, kClientWidth, height);
    return box;
  };
  auto path_edit = [this](QGroupBox* box, const QString& name) {
    auto* edit = new QLineEdit(box);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    Place(edit, 10, 20, 246, 21);
    return edit;
  };
  auto button = [](QWidget* parent, const QString& name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
  };

  QGroupBox* root_folder_group =
      group(QStringLiteral("root_folder_group"), QStringLiteral("Root folder"), 0, 56);
  root_folder_edit_ = path_edit(root_folder_group, QStringLiteral("root_folder_edit"));
  browse_button_ =
      button(root_folder_group, QStringLiteral("browse_button"), QStringLiteral("Browse"));
  Place(browse_button_, 265, 20, 75, 23);

  QGroupBox* index_template_group = group(QStringLiteral("index_template_group"),
                                          QStringLiteral("Index.html template file"), 56, 56);
  index_template_edit_ = path_edit(index_template_group, QStringLiteral("index_template_edit"));
  index_template_button_ =
      button(index_template_group, QStringLiteral("index_template_button"), QStringLiteral("Open"));
  Place(index_template_button_, 265, 20, 75, 23);

  QGroupBox* picture_template_group = group(QStringLiteral("picture_template_group"),
                                            QStringLiteral("Picture.html template file"), 112, 56);
  picture_template_edit_ =
      path_edit(picture_template_group, QStringLiteral("picture_template_edit"));
  picture_template_button_ = button(
      picture_template_group, QStringLiteral("picture_template_button"), QStringLiteral("Open"));
  Place(picture_template_button_, 265, 20, 75, 23);

  QGroupBox* thumbnail_group =
      group(QStringLiteral("thumbnail_group"), QStringLiteral("Thumbnail dimensions"), 168, 88);
  width_edit_ =
      CreateNumberEdit(thumbnail_group, QStringLiteral("Width"), QStringLiteral("width"), 10, 35);
  height_edit_ = CreateNumberEdit(thumbnail_group, QStringLiteral("Height"),
                                  QStringLiteral("height"), 125, 35);
  columns_edit_ = CreateNumberEdit(thumbnail_group, QStringLiteral("Columns"),
                                   QStringLiteral("columns"), 240, 35);
  skip_thumbs_check_ = new QCheckBox(QStringLiteral("Skip thumbs creation"), thumbnail_group);
  skip_thumbs_check_->setObjectName(QStringLiteral("skip_thumbs_check"));
  Place(skip_thumbs_check_, 10, 65, 148, 17);

  CreateMailLink();

  start_button_ = button(this, QStringLiteral("start_button"), QStringLiteral("Start"));
  Place(start_button_, 10, 291, 126, 56);
  exit_button_ = button(this, QStringLiteral("exit_button"), QStringLiteral("Exit"));
  Place(exit_button_, 260, 323, 75, 25);
  // In the free space right of Start, above Exit.
  progress_view_ = new ProgressView(this);
  Place(progress_view_, 146, 291, 189, 29);

  connect(browse_button_, &QPushButton::clicked, this, &MainWindow::BrowseForRootFolder);
  connect(index_template_button_, &QPushButton::clicked, this, &MainWindow::ChooseIndexTemplate);
  connect(picture_template_button_, &QPushButton::clicked, this,
          &MainWindow::ChoosePictureTemplate);
  connect(start_button_, &QPushButton::clicked, this, &MainWindow::StartAlbum);
  // Exit asks to close, which a busy window refuses like any other request.
  connect(exit_button_, &QPushButton::clicked, this, &QWidget::close);
}

// A label shown as a link: blue, bold, underlined, with a hand pointer.
void MainWindow::CreateMailLink() {
  mail_link_ = new QLabel(QStringLiteral("send mail to author..."), this);
  mail_link_->setObjectName(QStringLiteral("mail_link"));
  QFont link_font = mail_link_->font();
  link_font.setBold(true);
  link_font.setUnderline(true);
  mail_link_->setFont(link_font);
  QPalette link_palette = mail_link_->palette();
  link_palette.setColor(QPalette::WindowText, Qt::blue);
  mail_link_->setPalette(link_palette);
  mail_link_->setCursor(Qt::PointingHandCursor);
  mail_link_->installEventFilter(this);
  Place(mail_link_, 5, 265, 121, 13);
}

// A number field with its caption label above it; the names of both start
// with `name` ("width" gives "width_edit" and "width_label").
QLineEdit* MainWindow::CreateNumberEdit(QGroupBox* group, const QString& caption,
                                        const QString& name, int left, int top) {
  auto* edit = new QLineEdit(group);
  edit->setObjectName(name + QStringLiteral("_edit"));
  Place(edit, left, top, 88, 21);
  auto* label = new QLabel(caption, group);
  label->setObjectName(name + QStringLiteral("_label"));
  label->setBuddy(edit);
  Place(label, left, top - kCaptionGap - kCaptionHeight, 88, kCaptionHeight);
  return edit;
}
void MainWindow::Place(QWidget* widget, int left, int top, int width, int height) {
  placements_.push_back({widget, QRect(left, top, width, height)});
}

// The reference layout was made for a smaller font than most desktops use.
// One factor for the whole layout, the smallest at which every text fits
// its box, keeps the proportions while clipping nothing.
double MainWindow::ScaleToFitFont() const {
  double factor = 1.0;
  auto fit = [&factor](QSize needed, QSize reference) {
    factor = std::max(factor, static_cast<double>(needed.width()) / reference.width());
    factor = std::max(factor, static_cast<double>(needed.height()) / reference.height());
  };
  for (const Placement& placement : placements_) {
    QWidget* widget = placement.widget;
    QSize reference = placement.reference.size();
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
      fit(ButtonTextSize(*button), reference);
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
      fit(QSize(0, edit->minimumSizeHint().height()), reference);
    } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
      fit(check->sizeHint(), reference);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
      fit(label->sizeHint(), reference);
    } else if (auto* box = qobject_cast<QGroupBox*>(widget)) {
      QFontMetrics metrics = box->fontMetrics();
      fit(QSize(metrics.horizontalAdvance(box->title()), metrics.height() + kGroupTitleSlack),
          QSize(reference.width(), kGroupFirstControlTop));
    }
  }
  return factor;
}

void MainWindow::ApplyLayout() {
  for (const Placement& placement : placements_) {
    const QRect& r = placement.reference;
    int left = Scaled(r.left(), scale_);
    int top = Scaled(r.top(), scale_);
    int right = Scaled(r.left() + r.width(), scale_);
    int bottom = Scaled(r.top() + r.height(), scale_);
    placement.widget->setGeometry(left, top, right - left, bottom - top);
  }
  QSize client(Scaled(kClientWidth, scale_), Scaled(kClientHeight, scale_));
  setFixedSize(client);

  QPoint position(kScreenLeft, kScreenTop);
  if (QScreen* display = screen()) {
    QRect available = display->availableGeometry();
    position.setX(std::clamp(position.x(), available.left(),
                             std::max(available.left(), available.right() + 1 - client.width())));
    position.setY(std::clamp(position.y(), available.top(),
                             std::max(available.top(), available.bottom() + 1 - client.height())));
  }
  move(position);
}

void MainWindow::SetTabOrder() {
  QWidget* order[] = {root_folder_edit_,       browse_button_,         start_button_,
                      index_template_edit_,    index_template_button_, picture_template_edit_,
                      picture_template_button_, exit_button_,          width_edit_,
                      height_edit_,            columns_edit_,          skip_thumbs_check_};
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
    setTabOrder(order[i], order[i + 1]);
  }
}

AlbumSettings MainWindow::FieldSettings() const {
  AlbumSettings settings;
  settings.root_folder = LocalBytes(root_folder_edit_->text());
  settings.index_template = LocalBytes(index_template_edit_->text());
  settings.picture_template = LocalBytes(picture_template_edit_->text());
  settings.width = LocalBytes(width_edit_->text());
  settings.height = LocalBytes(height_edit_->text());
  settings.columns = LocalBytes(columns_edit_->text());
  settings.skip_thumbs = skip_thumbs_check_->isChecked();
  return settings;
}

void MainWindow::ShowSettings(const AlbumSettings& settings) {
  root_folder_edit_->setText(LocalText(settings.root_folder));
  index_template_edit_->setText(LocalText(settings.index_template));
  picture_template_edit_->setText(LocalText(settings.picture_template));
  width_edit_->setText(LocalText(settings.width));
  height_edit_->setText(LocalText(settings.height));
  columns_edit_->setText(LocalText(settings.columns));
  skip_thumbs_check_->setChecked(settings.skip_thumbs);
}

// Fills the fields from the settings file; the check box is no stored
// setting and starts unchecked. A file that cannot be read leaves every
// field empty and is reported in a modal error box shown right here, before
// the window itself appears: the user learns why the fields are empty before
// meeting them, and the box needs no event loop of the program's own, so it
// works the same from main and from tests.
void MainWindow::LoadSettings() {
  AlbumSettings settings;
  try {
    settings = LoadAlbumSettings(config_file_);
  } catch (const std::exception& error) {
    dialogs_->ShowError(this, QString::fromUtf8(error.what()));
  }
  ShowSettings(settings);
}

// Writes the fields to the settings file, always as a
// complete new file, also when the old one could not be read at start. A
// failed write is shown in an error box and leaves the old file as it was.
// Runs from the destructor, so nothing may escape.
void MainWindow::StoreSettings() {
  try {
    try {
      StoreAlbumSettings(FieldSettings(), config_file_);
    } catch (const std::exception& error) {
      dialogs_->ShowError(this, QString::fromUtf8(error.what()));
    }
  } catch (...) {
    // Not even the box could be shown; the window is going away regardless.
  }
}

// A busy window refuses to close, without a word: the run or the box that
// ends Start's work is still going on.
void MainWindow::closeEvent(QCloseEvent* event) {
  if (busy_) {
    event->ignore();
  } else {
    event->accept();
  }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == mail_link_ && event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton &&
        mail_link_->rect().contains(mouse->position().toPoint())) {
      OpenMailLink();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// The handlers of the buttons refuse to work while busy also when they are
// called without the user's input (as accessibility tools may).
void MainWindow::BrowseForRootFolder() {
  if (busy_) return;
  const QString start_folder = DialogStartFolder({root_folder_edit_->text()});
  if (std::optional<QString> folder =
          dialogs_->BrowseForFolder(this, QStringLiteral("Root folder"), start_folder)) {
    root_folder_edit_->setText(*folder);
  }
}

// The dialog opens where its last choice was, else where the field's
// template is.
std::optional<QString> MainWindow::ChooseTemplateFile(const QLineEdit& field) {
  if (busy_) return std::nullopt;
  const QString start_folder =
      DialogStartFolder({FolderOfFile(template_dialog_.file_name), FolderOfFile(field.text())});
  std::optional<OpenDialogChoice> choice = dialogs_->OpenFile(this, template_dialog_, start_folder);
  if (!choice) return std::nullopt;
  template_dialog_.file_name = choice->file_name;
  template_dialog_.filter_index = choice->filter_index;
  return choice->file_name;
}

void MainWindow::ChooseIndexTemplate() {
  if (std::optional<QString> file = ChooseTemplateFile(*index_template_edit_))
    index_template_edit_->setText(*file);
}

void MainWindow::ChoosePictureTemplate() {
  if (std::optional<QString> file = ChooseTemplateFile(*picture_template_edit_))
    picture_template_edit_->setText(*file);
}

void MainWindow::StartAlbum() {
  // The window refuses input while busy, so a second press can only come
  // from code.
  if (busy_) return;
  QString failure;
  bool failed = false;
  try {
    RunAlbumOnce();
  } catch (const std::exception& error) {
    failed = true;
    failure = LocalText(error.what());
  } catch (...) {
    failed = true;
    failure = QStringLiteral("The run ended with an unexpected error.");
  }
  // Shown only now, with Busy and the pointer already reset.
  if (failed) dialogs_->ShowError(this, failure);
}

void MainWindow::RunAlbumOnce() {
  BusyScope busy(*this);
  const AlbumSettings settings = FieldSettings();
  if (!ValidateInput(settings.width, settings.height, settings.columns)) {
    dialogs_->ShowError(this, LocalText(kInvalidNumbersMessage));
    return;
  }
  RunOutcome outcome;
  {
    // The window's event loop goes on while the album runs, so the window
    // paints and shows the progress; it takes no input until the run ends.
    UserInputRefusal refusal;
    outcome = RunAlbumInBackground(settings, [this](const RunProgress& progress) {
      progress_view_->ShowProgress(progress);
    });
  }
  dialogs_->ShowInformation(this, QStringLiteral("Done"), SummaryText(outcome),
                            WarningsText(outcome));
}

void MainWindow::OpenMailLink() {
  dialogs_->OpenUrl(QUrl(QStringLiteral("mailto:") + QStringLiteral(CORVELLE_CONTACT_EMAIL)));
}

}  // namespace corvelle
