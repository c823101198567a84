#include "gui/main_window.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <string_view>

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

#include "app/album.h"
#include "app/integer_text.h"
#include "settings/config_file.h"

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

// Field texts are handed to the engine as the local 8-bit bytes it works on.
std::string Bytes(const QString& text) { return text.toLocal8Bit().toStdString(); }

QString FromBytes(std::string_view text) {
  return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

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
// cleared however that work ends.
class MainWindow::BusyScope {
 public:
  explicit BusyScope(bool& busy) : busy_(busy) {
    busy_ = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~BusyScope() {
    QApplication::restoreOverrideCursor();
    busy_ = false;
  }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  bool& busy_;
};

MainWindow::MainWindow(std::unique_ptr<WindowDialogs> dialogs, QWidget* parent,
                       const QString& config_file)
    : QWidget(parent,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                  Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                  Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      dialogs_(dialogs ? std::move(dialogs) : std::make_unique<QtWindowDialogs>()),
      config_file_(config_file.isEmpty() ? QString::fromLatin1(kConfigFileName) : config_file) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(QStringLiteral("Corvelle"));
  OpenDialog1.filters = {QStringLiteral("HTML files (*.html *.htm)"),
                         QStringLiteral("All files (*)")};
  OpenDialog1.filter_index = 0;
  CreateControls();
  scale_ = ScaleToFitFont();
  ApplyLayout();
  SetTabOrder();
  FormCreate();
}

MainWindow::~MainWindow() { FormDestroy(); }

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
  auto button = [this](QWidget* parent, const QString& name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
  };

  GroupBox1 = group(QStringLiteral("GroupBox1"), QStringLiteral("Root folder"), 0, 56);
  edRootFolder = path_edit(GroupBox1, QStringLiteral("edRootFolder"));
  btnBrowse = button(GroupBox1, QStringLiteral("btnBrowse"), QStringLiteral("Browse"));
  Place(btnBrowse, 265, 20, 75, 23);

  GroupBox4 = group(QStringLiteral("GroupBox4"), QStringLiteral("Index.html template file"), 56, 56);
  edMainTemplate = path_edit(GroupBox4, QStringLiteral("edMainTemplate"));
  btnMainTemplate = button(GroupBox4, QStringLiteral("btnMainTemplate"), QStringLiteral("Open"));
  Place(btnMainTemplate, 265, 20, 75, 23);

  GroupBox5 =
      group(QStringLiteral("GroupBox5"), QStringLiteral("Picture.html template file"), 112, 56);
  edPictureTemplate = path_edit(GroupBox5, QStringLiteral("edPictureTemplate"));
  btnPictureTemplate =
      button(GroupBox5, QStringLiteral("btnPictureTemplate"), QStringLiteral("Open"));
  Place(btnPictureTemplate, 265, 20, 75, 23);

  GroupBox2 = group(QStringLiteral("GroupBox2"), QStringLiteral("Thumbnail dimensions"), 168, 88);
  lbledWidth = CreateLabeledEdit(QStringLiteral("Width"), QStringLiteral("lbledWidth"), 10, 35,
                                 &lbledWidthLabel);
  lbledHeight = CreateLabeledEdit(QStringLiteral("Height"), QStringLiteral("lbledHeight"), 125, 35,
                                  &lbledHeightLabel);
  lbledColumns = CreateLabeledEdit(QStringLiteral("Columns"), QStringLiteral("lbledColumns"), 240,
                                   35, &lbledColumnsLabel);
  chkSkipThumbs = new QCheckBox(QStringLiteral("Skip thumbs creation"), GroupBox2);
  chkSkipThumbs->setObjectName(QStringLiteral("chkSkipThumbs"));
  Place(chkSkipThumbs, 10, 65, 148, 17);

  Label1 = new QLabel(QStringLiteral("send mail to author..."), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  QFont link_font = Label1->font();
  link_font.setBold(true);
  link_font.setUnderline(true);
  Label1->setFont(link_font);
  QPalette link_palette = Label1->palette();
  link_palette.setColor(QPalette::WindowText, Qt::blue);
  Label1->setPalette(link_palette);
  Label1->setCursor(Qt::PointingHandCursor);
  Label1->installEventFilter(this);
  Place(Label1, 5, 265, 121, 13);

  btnStart = button(this, QStringLiteral("btnStart"), QStringLiteral("Start"));
  Place(btnStart, 10, 291, 126, 56);
  btnExit = button(this, QStringLiteral("btnExit"), QStringLiteral("Exit"));
  Place(btnExit, 260, 323, 75, 25);

  connect(btnBrowse, &QPushButton::clicked, this, &MainWindow::btnBrowseClick);
  connect(btnMainTemplate, &QPushButton::clicked, this, &MainWindow::btnMainTemplateClick);
  connect(btnPictureTemplate, &QPushButton::clicked, this, &MainWindow::btnPictureTemplateClick);
  connect(btnStart, &QPushButton::clicked, this, &MainWindow::btnStartClick);
  connect(btnExit, &QPushButton::clicked, this, &MainWindow::btnExitClick);
}

QLineEdit* MainWindow::CreateLabeledEdit(const QString& caption, const QString& name, int left,
                                       int top, QLabel** label) {
  auto* edit = new QLineEdit(GroupBox2);
  edit->setObjectName(name);
  Place(edit, left, top, 88, 21);
  *label = new QLabel(caption, GroupBox2);
  (*label)->setObjectName(name + QStringLiteral("Label"));
  (*label)->setBuddy(edit);
  Place(*label, left, top - kCaptionGap - kCaptionHeight, 88, kCaptionHeight);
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
  QWidget* order[] = {edRootFolder,      btnBrowse,          btnStart, edMainTemplate,
                      btnMainTemplate,   edPictureTemplate,  btnPictureTemplate,
                      btnExit,           lbledWidth,         lbledHeight,
                      lbledColumns,      chkSkipThumbs};
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
    setTabOrder(order[i], order[i + 1]);
  }
}

void MainWindow::FormCreate() {
  LoadSettings();
  chkSkipThumbs->setChecked(false);
}

void MainWindow::FormDestroy() { StoreSettings(); }

void MainWindow::FormCloseQuery(bool& can_close) { can_close = !busy_; }

// Fills the fields from the settings file. A file that
// cannot be read leaves every field empty and is reported in a modal error
// box shown right here, before the window itself appears: the user learns
// why the fields are empty before meeting them, and the box needs no event
// loop of the program's own, so it works the same from main and from tests.
void MainWindow::LoadSettings() {
  ConfigFields fields;
  try {
    fields = LoadConfigFields(config_file_);
  } catch (const std::exception& error) {
    dialogs_->ShowError(this, QString::fromUtf8(error.what()));
  }
  edMainTemplate->setText(fields.main_template);
  edPictureTemplate->setText(fields.picture_template);
  edRootFolder->setText(fields.root_folder);
  lbledWidth->setText(fields.width);
  lbledHeight->setText(fields.height);
  lbledColumns->setText(fields.columns);
}

// Writes the fields to the settings file, always as a
// complete new file, also when the old one could not be read at start. A
// failed write is shown in an error box and leaves the old file as it was.
// Runs from the destructor, so nothing may escape.
void MainWindow::StoreSettings() {
  try {
    ConfigFields fields;
    fields.root_folder = edRootFolder->text();
    fields.main_template = edMainTemplate->text();
    fields.picture_template = edPictureTemplate->text();
    fields.width = lbledWidth->text();
    fields.height = lbledHeight->text();
    fields.columns = lbledColumns->text();
    try {
      StoreConfigFields(fields, config_file_);
    } catch (const std::exception& error) {
      dialogs_->ShowError(this, QString::fromUtf8(error.what()));
    }
  } catch (...) {
    // Not even the box could be shown; the window is going away regardless.
  }
}

void MainWindow::closeEvent(QCloseEvent* event) {
  bool can_close = !busy_;
  FormCloseQuery(can_close);
  if (can_close) {
    event->accept();
  } else {
    event->ignore();
  }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Label1 && event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton && Label1->rect().contains(mouse->position().toPoint())) {
      Label1Click();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void MainWindow::btnBrowseClick() {
  if (std::optional<QString> folder =
          dialogs_->BrowseForFolder(this, QStringLiteral("Root folder"))) {
    edRootFolder->setText(*folder);
  }
}

std::optional<QString> MainWindow::RunOpenDialog1() {
  std::optional<OpenDialogChoice> choice = dialogs_->OpenFile(this, OpenDialog1);
  if (!choice) return std::nullopt;
  OpenDialog1.file_name = choice->file_name;
  OpenDialog1.filter_index = choice->filter_index;
  return choice->file_name;
}

void MainWindow::btnMainTemplateClick() {
  if (std::optional<QString> file = RunOpenDialog1()) edMainTemplate->setText(*file);
}

void MainWindow::btnPictureTemplateClick() {
  if (std::optional<QString> file = RunOpenDialog1()) edPictureTemplate->setText(*file);
}

void MainWindow::btnStartClick() {
  // The boxes are modal, so a second press can only come from code.
  if (busy_) return;
  QString failure;
  bool failed = false;
  try {
    RunAlbumOnce();
  } catch (const std::exception& error) {
    failed = true;
    failure = FromBytes(error.what());
  } catch (...) {
    failed = true;
    failure = QStringLiteral("The run ended with an unexpected error.");
  }
  // Shown only now, with Busy and the pointer already reset.
  if (failed) dialogs_->ShowError(this, failure);
}

void MainWindow::RunAlbumOnce() {
  BusyScope busy(busy_);
  if (!ValidateInput()) return;
  RunAlbum(CurrentSettings());
  dialogs_->ShowInformation(this, QStringLiteral("Done"));
}

bool MainWindow::ValidateInput() {
  if (corvelle::ValidateInput(Bytes(lbledWidth->text()), Bytes(lbledHeight->text()),
                              Bytes(lbledColumns->text()))) {
    return true;
  }
  dialogs_->ShowError(this, FromBytes(kInvalidNumbersMessage));
  return false;
}

AlbumSettings MainWindow::CurrentSettings() const {
  AlbumSettings settings;
  settings.root_folder = Bytes(edRootFolder->text());
  settings.index_template = Bytes(edMainTemplate->text());
  settings.picture_template = Bytes(edPictureTemplate->text());
  settings.width = Bytes(lbledWidth->text());
  settings.height = Bytes(lbledHeight->text());
  settings.columns = Bytes(lbledColumns->text());
  settings.skip_thumbs = chkSkipThumbs->isChecked();
  return settings;
}

void MainWindow::btnExitClick() { close(); }

void MainWindow::Label1Click() {
  dialogs_->OpenUrl(QUrl(QStringLiteral("mailto:") + QStringLiteral(CORVELLE_CONTACT_EMAIL)));
}

}  // namespace corvelle
