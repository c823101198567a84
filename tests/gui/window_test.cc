// The main window on the offscreen platform, with a scripted stand-in for
// the boxes and dialogs that records what the window showed and the state
// the window was in while each box was open.
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/integer_text.h"
#include "gui/main_window.h"
#include "gui/window_dialogs.h"
#include "gui/window_signals.h"
#include "codecs/codecs.h"
#include "current_folder.h"
#include "support/pictures.h"
#include "support/temp_dir.h"
#include "window_harness.h"
#include "window_parts.h"

namespace corvelle {
namespace {

// Runs `answer` on the next modal window to appear, from inside its own
// event loop.
// `answer` must close the modal window whatever it finds.
void AnswerNextModal(std::function<void(QWidget*)> answer) {
  // The timer has no parent, so it outlives this call and keeps firing every 10 ms until a modal
  // window is active; the caller opens that window only after this returns, in an event loop the
  // timer's ticks run inside. It stops itself and is freed with deleteLater before `answer` runs,
  // so `answer` runs once even if it spins a nested loop.
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, answer] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      timer->stop();
      timer->deleteLater();
      answer(modal);
    }
  });
  timer->start(10);
}

}  // namespace

// Qt Test runs each private slot as one test, calling init before it and cleanup after it; a slot
// ending in _data supplies the rows its namesake is run with.
class WindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void controlsTextsAndFixedSize();
  void nothingClippedAtTheChosenScale();
  void tabOrder();
  void validation_data();
  void validation();
  void doneAfterARunThenExitCloses();
  void startRunsTheAlbumOnTheFields_data();
  void startRunsTheAlbumOnTheFields();
  void failedRunShowsItsErrorWhenIdle();
  void cancelledDialogsLeaveFieldsAlone();
  void openDialogIsSharedAndRemembersTheLastFile();
  void dialogsStartAtTheFieldsFolderOrHome();
  void mailLink();
  void qtDialogs();
  void terminationSignalClosesWhenIdle_data();
  void terminationSignalClosesWhenIdle();
  void terminationSignalRefusedWhileBusy();

 private:
  // Each window reads and writes its settings in a folder of its own.
  std::optional<TemporaryCurrentFolder> current_folder_;
};

// Gives every test its own current folder, so a settings file written by one test's window is not
// read by the next.
void WindowTest::init() {
  current_folder_.emplace();
  QVERIFY(current_folder_->made_current());
}

// Destroys this test's TemporaryCurrentFolder; the next init makes a new one.
void WindowTest::cleanup() { current_folder_.reset(); }

// The window is fixed in size: minimum, maximum and actual size are equal, and each side is a base
// size times layout_scale, rounded. At scale 1.5, for example, 349 × 1.5 = 523.5 and 361 × 1.5 =
// 541.5, which round to 524 × 542.
void WindowTest::controlsTextsAndFixedSize() {
  Harness h;
  MainWindow& w = *h.window;
  QCOMPARE(w.windowTitle(), QString("Corvelle"));
  QCOMPARE(w.minimumSize(), w.maximumSize());
  QCOMPARE(w.size(), w.minimumSize());
  QVERIFY(w.layout_scale() >= 1.0);
  QCOMPARE(w.width(), qRound(349 * w.layout_scale()));
  QCOMPARE(w.height(), qRound(361 * w.layout_scale()));

  const std::pair<const char*, const char*> group_titles[] = {
      {"root_folder_group", "Root folder"},
      {"index_template_group", "Index.html template file"},
      {"picture_template_group", "Picture.html template file"},
      {"thumbnail_group", "Thumbnail dimensions"}};
  for (auto [name, title] : group_titles) {
    auto* box = w.findChild<QGroupBox*>(name);
    QVERIFY2(box, name);
    QCOMPARE(box->title(), QString(title));
    // Each group box spans the whole width of the window.
    QCOMPARE(box->width(), w.width());
  }
  const std::pair<const char*, const char*> button_texts[] = {
      {"browse_button", "Browse"},         {"index_template_button", "Open"},
      {"picture_template_button", "Open"}, {"start_button", "Start"},
      {"exit_button", "Exit"}};
  for (auto [name, text] : button_texts) {
    auto* button = w.findChild<QPushButton*>(name);
    QVERIFY2(button, name);
    QCOMPARE(button->text(), QString(text));
  }
  // The three path fields are read-only, so only their dialogs fill them, while the three number
  // fields below take typing.
  for (const char* name : {"root_folder_edit", "index_template_edit", "picture_template_edit"}) {
    auto* edit = w.findChild<QLineEdit*>(name);
    QVERIFY2(edit && edit->isReadOnly(), name);
  }
  const char* numbers[] = {"width", "height", "columns"};
  const char* captions[] = {"Width", "Height", "Columns"};
  for (int i = 0; i < 3; ++i) {
    const QString name = numbers[i];
    auto* edit = w.findChild<QLineEdit*>(name + "_edit");
    auto* label = w.findChild<QLabel*>(name + "_label");
    QVERIFY2(edit && label, numbers[i]);
    QVERIFY(!edit->isReadOnly());
    QCOMPARE(label->text(), QString(captions[i]));
    QCOMPARE(label->x(), edit->x());
    // Each number's caption sits straight above its field, with a gap of 3 scaled pixels and 1
    // pixel allowed for rounding; at scale 2 the field's top is 6 pixels below the label's bottom.
    QVERIFY(qAbs(edit->y() - (label->y() + label->height()) - 3 * w.layout_scale()) <= 1.0);
  }
  auto* skip_thumbs = w.findChild<QCheckBox*>("skip_thumbs_check");
  QVERIFY(skip_thumbs);
  QCOMPARE(skip_thumbs->text(), QString("Skip thumbs creation"));
  QVERIFY(!skip_thumbs->isChecked());

  auto* link = w.findChild<QLabel*>("mail_link");
  QVERIFY(link);
  QCOMPARE(link->text(), QString("send mail to author..."));
  QVERIFY(link->font().bold() && link->font().underline());
  QCOMPARE(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
  QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);

  // The template dialog starts with the HTML filter first and selected.
  QCOMPARE(w.template_dialog().filters,
           QStringList({"HTML files (*.html *.htm)", "All files (*)"}));
  QCOMPARE(w.template_dialog().filter_index, 0);
}

// Every caption fits its box in the default font at the window's scale.
void WindowTest::nothingClippedAtTheChosenScale() {
  Harness h;
  MainWindow& w = *h.window;
  for (QPushButton* button : w.findChildren<QPushButton*>()) {
    // TextShowMnemonic measures the caption as it is drawn, with an ampersand marking a mnemonic
    // rather than adding a character; the 4 extra pixels leave a margin at the sides.
    QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
    QVERIFY2(text.width() + 4 <= button->width() && text.height() <= button->height(),
             qPrintable(button->objectName()));
  }
  for (QLabel* label : w.findChildren<QLabel*>()) {
    QVERIFY2(label->sizeHint().width() <= label->width() &&
                 label->sizeHint().height() <= label->height(),
             qPrintable(label->objectName()));
  }
  auto* skip_thumbs = Part<QCheckBox>(w, "skip_thumbs_check");
  QVERIFY(skip_thumbs->sizeHint().width() <= skip_thumbs->width());
  QVERIFY(skip_thumbs->sizeHint().height() <= skip_thumbs->height());
  for (QLineEdit* edit : w.findChildren<QLineEdit*>()) {
    QVERIFY2(edit->minimumSizeHint().height() <= edit->height(), qPrintable(edit->objectName()));
  }
  // A child may not begin above the bottom of its group box's title, measured as one line of the
  // box's font, so no control covers a title.
  for (QGroupBox* box : w.findChildren<QGroupBox*>()) {
    int title_bottom = box->fontMetrics().height();
    for (QWidget* child : box->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      QVERIFY2(title_bottom <= child->y(), qPrintable(child->objectName()));
    }
  }
}

// Walks the focus chain from the root field, keeping only widgets of this window that take Tab
// focus, until it gets back to the start. The cap of 50 ends the walk if the chain never closes.
void WindowTest::tabOrder() {
  Harness h;
  MainWindow& w = *h.window;
  QStringList order;
  QWidget* first = Part<QLineEdit>(w, "root_folder_edit");
  QWidget* widget = first;
  do {
    if ((widget->focusPolicy() & Qt::TabFocus) && w.isAncestorOf(widget)) {
      order << widget->objectName();
    }
    widget = widget->nextInFocusChain();
  } while (widget != first && order.size() < 50);
  QCOMPARE(order, QStringList({"root_folder_edit", "browse_button", "start_button",
                               "index_template_edit", "index_template_button",
                               "picture_template_edit", "picture_template_button",
                               "exit_button", "width_edit", "height_edit", "columns_edit",
                               "skip_thumbs_check"}));
}

// A leading blank is accepted but a trailing one is not, a "$" prefix reads as hexadecimal ("$3C"
// is 60), and zero, negative, letters and empty all fail.
void WindowTest::validation_data() {
  QTest::addColumn<QString>("width");
  QTest::addColumn<QString>("height");
  QTest::addColumn<QString>("columns");
  QTest::addColumn<bool>("accepted");
  QTest::newRow("plain numbers") << "60" << "60" << "4" << true;
  QTest::newRow("leading blank") << " 60" << "60" << "4" << true;
  QTest::newRow("hexadecimal") << "60" << "$3C" << "4" << true;
  QTest::newRow("zero") << "0" << "60" << "4" << false;
  QTest::newRow("negative") << "60" << "-5" << "4" << false;
  QTest::newRow("letters") << "60" << "60" << "abc" << false;
  QTest::newRow("empty") << "60" << "" << "4" << false;
  QTest::newRow("trailing blank") << "60 " << "60" << "4" << false;
}

// Whatever the numbers, Busy and the busy pointer hold while the box is
// open, a close asked for then is refused, and both are gone afterwards.
void WindowTest::validation() {
  // try_close makes the scripted dialogs ask the window to close while the box is open; the box
  // records whether Busy and the wait pointer held then and whether the close was refused.
  QFETCH(QString, width);
  QFETCH(QString, height);
  QFETCH(QString, columns);
  QFETCH(bool, accepted);
  AlbumFixture fixture;
  Harness h;
  fixture.FillIn(*h.window, width, height, columns);
  h.dialogs->try_close = true;

  Part<QPushButton>(*h.window, "start_button")->click();

  QCOMPARE(h.dialogs->boxes.size(), std::size_t{1});
  const ScriptedDialogs::Box& box = h.dialogs->boxes[0];
  if (accepted) {
    QCOMPARE(box.kind, QString("information"));
    QCOMPARE(box.text, QString("Done"));
  } else {
    QCOMPARE(box.kind, QString("error"));
    QCOMPARE(box.text,
             QString("Width, height and columns values must be positive integer numbers."));
  }
  // The index page exists only for accepted numbers, so a rejected number stops the run before
  // anything is written.
  QCOMPARE(QFile::exists(fixture.IndexPage()), accepted);
  QVERIFY(box.busy);
  QVERIFY(box.wait_cursor);
  QVERIFY(box.close_refused);
  QVERIFY(h.window->isVisible());
  QVERIFY(!h.window->busy());
  QVERIFY(QApplication::overrideCursor() == nullptr);
  // The number fields keep the text as typed, for example " 60" or "$3C", with no reformatting
  // after the run.
  QCOMPARE(FieldTexts(*h.window).mid(3), QStringList({width, height, columns}));
}

void WindowTest::startRunsTheAlbumOnTheFields_data() {
  // The album is built with thumbnails made or skipped.
  QTest::addColumn<bool>("skip_thumbs");
  QTest::newRow("thumbnails") << false;
  QTest::newRow("skip thumbs") << true;
}

// Every field and the check box reach the album: the templates, the box of
// the thumbnails, the columns of their table.
void WindowTest::startRunsTheAlbumOnTheFields() {
  // The index template holds only the thumbnail table's tag, so the count of rows in the index
  // page measures the columns setting: two pictures at one column give 2 rows.
  QFETCH(bool, skip_thumbs);
  AlbumFixture fixture;
  AlbumFixture::Write(fixture.index_template, "<#THUMBSTABLE>");
  for (const char* name : {"album/a.bmp", "album/b.bmp"})
    test::WritePicture(fixture.dir / name, 100, 100, ImageFormat::kRgb24);
  Harness h;
  fixture.FillIn(*h.window, "50", "40", "1");
  Part<QCheckBox>(*h.window, "skip_thumbs_check")->setChecked(skip_thumbs);

  Part<QPushButton>(*h.window, "start_button")->click();

  QCOMPARE(h.dialogs->boxes.size(), std::size_t{1});
  QCOMPARE(h.dialogs->boxes[0].text, QString("Done"));
  QFile index(fixture.IndexPage());
  QVERIFY(index.open(QIODevice::ReadOnly));
  QCOMPARE(index.readAll().count("<tr>"), 2);
  QFile page(fixture.Path("album/a.html"));
  QVERIFY(page.open(QIODevice::ReadOnly));
  QCOMPARE(page.readAll(), QByteArray("<html><img src=\"a.bmp\"></html>"));
  const std::string thumbnail = fixture.dir / "album/a_thumb.bmp";
  // The check box decides only whether the thumbnail file is written; a.html is checked in both
  // rows.
  QCOMPARE(QFile::exists(QString::fromStdString(thumbnail)), !skip_thumbs);
  if (!skip_thumbs) {
    std::unique_ptr<Image> thumb = test::ReadPicture(thumbnail);
    // The thumbnail has exactly the width and height typed in the fields.
    QCOMPARE(thumb->width(), 50);
    QCOMPARE(thumb->height(), 40);
  }
}

// The Done box refuses the close asked for while it is open, the window stays shown after the box,
// and only Exit then closes it.
void WindowTest::doneAfterARunThenExitCloses() {
  AlbumFixture fixture;
  Harness h;
  fixture.FillIn(*h.window);
  h.dialogs->try_close = true;

  Part<QPushButton>(*h.window, "start_button")->click();

  QCOMPARE(h.dialogs->boxes.size(), std::size_t{1});
  QCOMPARE(h.dialogs->boxes[0].text, QString("Done"));
  QVERIFY(h.dialogs->boxes[0].close_refused);
  QFile page(fixture.IndexPage());
  QVERIFY(page.open(QIODevice::ReadOnly));
  QVERIFY(page.readAll().contains("INDEX"));
  QVERIFY(h.window->isVisible());

  Part<QPushButton>(*h.window, "exit_button")->click();
  QVERIFY(!h.window->isVisible());
}

// The error of a run is shown after Busy and the pointer are reset; the
// window stays usable and the next run goes through.
void WindowTest::failedRunShowsItsErrorWhenIdle() {
  // The root field names a folder that does not exist, so the album fails instead of finishing.
  AlbumFixture fixture;
  Harness h;
  fixture.FillIn(*h.window);
  Part<QLineEdit>(*h.window, "root_folder_edit")->setText(fixture.Path("missing"));

  Part<QPushButton>(*h.window, "start_button")->click();

  QCOMPARE(h.dialogs->boxes.size(), std::size_t{1});
  const ScriptedDialogs::Box& box = h.dialogs->boxes[0];
  QCOMPARE(box.kind, QString("error"));
  QVERIFY2(box.text.startsWith("Directory does not exist"), qPrintable(box.text));
  // Unlike a rejected number in validation, whose box opens while Busy still holds, this error is
  // shown only after Busy and the pointer are cleared.
  QVERIFY(!box.busy);
  QVERIFY(!box.wait_cursor);
  QVERIFY(!h.window->busy());
  QVERIFY(QApplication::overrideCursor() == nullptr);
  QVERIFY(Part<QLabel>(*h.window, "progress_label")->text().isEmpty());
  QVERIFY(Part<QLabel>(*h.window, "progress_folder_label")->text().isEmpty());

  // Pointing the root field back at the fixture's folder makes the second run succeed in the same
  // window, giving a second box.
  Part<QLineEdit>(*h.window, "root_folder_edit")->setText(fixture.root);
  Part<QPushButton>(*h.window, "start_button")->click();
  QCOMPARE(h.dialogs->boxes.size(), std::size_t{2});
  QCOMPARE(h.dialogs->boxes[1].text, QString("Done"));
  QVERIFY(QFile::exists(fixture.IndexPage()));
}

// With no answer set, each dialog returns nothing, which the window must treat as cancelled.
void WindowTest::cancelledDialogsLeaveFieldsAlone() {
  Harness h;
  MainWindow& w = *h.window;
  const QStringList kept = {"/kept/root", "/kept/index.html", "/kept/picture.html", "", "", ""};
  TypeFields(w, kept);

  Part<QPushButton>(w, "browse_button")->click();
  Part<QPushButton>(w, "index_template_button")->click();
  Part<QPushButton>(w, "picture_template_button")->click();

  QCOMPARE(FieldTexts(w), kept);
  // Browse asks for a folder with the title "Root folder"; both Open buttons make file requests.
  QCOMPARE(h.dialogs->folder_titles, std::vector<QString>{"Root folder"});
  QCOMPARE(h.dialogs->file_requests.size(), std::size_t{2});
  // A cancelled file dialog stores no file name in the shared dialog state.
  QVERIFY(w.template_dialog().file_name.isEmpty());

  // Once an answer is set, Browse writes the chosen folder into the root field.
  h.dialogs->folder_answer = "/chosen/root";
  Part<QPushButton>(w, "browse_button")->click();
  QCOMPARE(FieldTexts(w)[0], QString("/chosen/root"));
}

// Both Open buttons run the one dialog: the second opening starts from the
// file the first one chose, with the filter chosen then.
void WindowTest::openDialogIsSharedAndRemembersTheLastFile() {
  // The first choice is made with filter 1 (All files), so the second request should open with
  // that filter and that file name.
  Harness h;
  MainWindow& w = *h.window;
  h.dialogs->file_answer = OpenDialogChoice{"/templates/index.htm", 1};
  Part<QPushButton>(w, "index_template_button")->click();
  QCOMPARE(FieldTexts(w)[1], QString("/templates/index.htm"));

  h.dialogs->file_answer = OpenDialogChoice{"/templates/picture.html", 0};
  Part<QPushButton>(w, "picture_template_button")->click();
  QCOMPARE(FieldTexts(w)[2], QString("/templates/picture.html"));
  // The picture button changes only its own field; the index field keeps the earlier choice.
  QCOMPARE(FieldTexts(w)[1], QString("/templates/index.htm"));

  QCOMPARE(h.dialogs->file_requests.size(), std::size_t{2});
  QVERIFY(h.dialogs->file_requests[0].file_name.isEmpty());
  QCOMPARE(h.dialogs->file_requests[0].filter_index, 0);
  QCOMPARE(h.dialogs->file_requests[1].file_name, QString("/templates/index.htm"));
  QCOMPARE(h.dialogs->file_requests[1].filter_index, 1);
  QCOMPARE(w.template_dialog().file_name, QString("/templates/picture.html"));
}

// The folder dialog opens at the root folder when that exists; the file
// dialog where its last choice was, else at the field's template; both at
// the home folder otherwise.
void WindowTest::dialogsStartAtTheFieldsFolderOrHome() {
  // The expected starts follow the presses in order. Browse: empty root gives home, existing root
  // gives that folder, root "gone" gives home. Open: the empty index field gives home; the index
  // template gives its folder; picture "gone/picture.html", whose folder does not exist, gives
  // home twice (the first of these also answers chosen.html); the last index press starts at
  // fixture.root, where chosen.html was picked, so the last choice wins over the field.
  AlbumFixture fixture;
  Harness h;
  MainWindow& w = *h.window;
  const QString home = QDir::homePath();
  const QString templates = QFileInfo(fixture.index_template).absolutePath();
  auto press = [&w](const char* name) { Part<QPushButton>(w, name)->click(); };

  TypeFields(w, {"", "", "", "", "", ""});
  press("browse_button");
  press("index_template_button");
  TypeFields(w, {fixture.root, fixture.index_template, fixture.Path("gone/picture.html"), "", "",
                 ""});
  press("browse_button");
  press("index_template_button");
  press("picture_template_button");
  Part<QLineEdit>(w, "root_folder_edit")->setText(fixture.Path("gone"));
  press("browse_button");
  h.dialogs->file_answer = OpenDialogChoice{fixture.root + "/chosen.html", 0};
  press("picture_template_button");
  press("index_template_button");

  QCOMPARE(h.dialogs->folder_starts, (std::vector<QString>{home, fixture.root, home}));
  QCOMPARE(h.dialogs->file_starts,
           (std::vector<QString>{home, templates, home, home, fixture.root}));
}

// Clicking the label does not open the link itself; it hands a mailto URL to the dialogs object,
// which records it in urls.
void WindowTest::mailLink() {
  Harness h;
  QTest::mouseClick(Part<QLabel>(*h.window, "mail_link"), Qt::LeftButton);
  QCOMPARE(h.dialogs->urls.size(), std::size_t{1});
  const QUrl& url = h.dialogs->urls[0];
  QCOMPARE(url.scheme(), QString("mailto"));
  QVERIFY(url.path().contains('@'));
}

// Qt's own boxes and dialogs, answered from their event loops: what they
// show, and that none of them moves the current directory.
void WindowTest::qtDialogs() {
  // Qt's dialogs, with no parent window. Each call blocks in its own modal loop, so its
  // AnswerNextModal is set up before the call. Every answer closes a modal of an unexpected type
  // too, so a wrong window cannot hang the test.
  QtWindowDialogs dialogs;
  const QString start_directory = QDir::currentPath();
  test::TempDir dir;
  const QString last_file = QString::fromStdString(dir / "index.htm");
  AlbumFixture::Write(last_file, "<html></html>");

  QString box_text, box_informative_text, box_detailed_text;
  bool only_ok = false;
  AnswerNextModal([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (!box) {
      modal->close();
      return;
    }
    box_text = box->text();
    box_informative_text = box->informativeText();
    box_detailed_text = box->detailedText();
    only_ok = box->standardButtons() == QMessageBox::Ok;
    box->button(QMessageBox::Ok)->click();
  });
  // The three strings become the box's text, informative text and detailed text, and the box has
  // the single button OK.
  dialogs.ShowInformation(nullptr, "Done", "1 folder", "first\nsecond");
  QCOMPARE(box_text, QString("Done"));
  QCOMPARE(box_informative_text, QString("1 folder"));
  QCOMPARE(box_detailed_text, QString("first\nsecond"));
  QVERIFY(only_ok);

  QString folder_title, folder_shown;
  bool folders_only = false;
  AnswerNextModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (!dialog) {
      modal->close();
      return;
    }
    folder_title = dialog->windowTitle();
    folder_shown = dialog->directory().absolutePath();
    folders_only = dialog->fileMode() == QFileDialog::Directory &&
                   dialog->testOption(QFileDialog::ShowDirsOnly);
    // A rejected folder dialog makes BrowseForFolder return an empty optional.
    dialog->reject();
  });
  const QString folder = QDir(QString::fromStdString(dir.path())).absolutePath();
  QCOMPARE(dialogs.BrowseForFolder(nullptr, "Root folder", folder), std::optional<QString>());
  QCOMPARE(folder_title, QString("Root folder"));
  QCOMPARE(folder_shown, folder);
  QVERIFY(folders_only);

  // With a remembered file, the open dialog starts in that file's folder, preselects the file and
  // shows the remembered filter, here index 0.
  OpenDialogState state;
  state.filters = QStringList({"HTML files (*.html *.htm)", "All files (*)"});
  state.file_name = last_file;
  QString offered_directory, offered_filter;
  QStringList offered_files;
  AnswerNextModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (!dialog) {
      modal->close();
      return;
    }
    offered_directory = dialog->directory().absolutePath();
    offered_files = dialog->selectedFiles();
    offered_filter = dialog->selectedNameFilter();
    static_cast<QDialog*>(dialog)->accept();
  });
  std::optional<OpenDialogChoice> choice = dialogs.OpenFile(nullptr, state, folder);
  QCOMPARE(offered_directory, QDir(QString::fromStdString(dir.path())).absolutePath());
  QCOMPARE(offered_files, QStringList({last_file}));
  QCOMPARE(offered_filter, state.filters[0]);
  QVERIFY(choice);
  QCOMPARE(choice->file_name, last_file);
  QCOMPARE(choice->filter_index, 0);
  // None of the three dialogs changed the process's current directory.
  QCOMPARE(QDir::currentPath(), start_directory);
}

void WindowTest::terminationSignalClosesWhenIdle_data() {
  QTest::addColumn<int>("signal_number");
  QTest::newRow("SIGTERM") << SIGTERM;
  QTest::newRow("SIGINT") << SIGINT;
  QTest::newRow("SIGHUP") << SIGHUP;
}

// While the window is idle, each of SIGTERM, SIGINT and SIGHUP closes it; QTRY_VERIFY keeps the
// event loop running because the close comes later, from that loop, not from inside raise.
void WindowTest::terminationSignalClosesWhenIdle() {
  QFETCH(int, signal_number);
  Harness h;
  CloseOnTerminationSignals close_on_signals(h.window.get());
  std::raise(signal_number);
  QTRY_VERIFY(!h.window->isVisible());
}

// SIGTERM is raised while the Done box is open and the window is busy. The window is still visible
// then, and still visible 20 ms after the box closes, so a refused close does not go through once
// the run is over.
void WindowTest::terminationSignalRefusedWhileBusy() {
  AlbumFixture fixture;
  Harness h;
  CloseOnTerminationSignals close_on_signals(h.window.get());
  fixture.FillIn(*h.window);
  bool visible_after_signal = false;
  h.dialogs->while_open = [&] {
    std::raise(SIGTERM);
    // The byte is in the pipe already; one pass of the loop delivers it.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    visible_after_signal = h.window->isVisible();
  };

  Part<QPushButton>(*h.window, "start_button")->click();

  QCOMPARE(h.dialogs->boxes.size(), std::size_t{1});
  QVERIFY(visible_after_signal);
  QTest::qWait(20);
  QVERIFY(h.window->isVisible());
}

}  // namespace corvelle

int main(int argc, char* argv[]) { return corvelle::RunWindowTests<corvelle::WindowTest>(argc, argv); }

#include "window_test.moc"
