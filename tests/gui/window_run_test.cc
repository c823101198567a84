// The main window while an album runs: it paints and shows the run's
// progress, refuses input and closing, and ends with a "Done" box that
// carries the run's summary and warnings as the command line words them.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include "codecs/codecs.h"
#include "current_folder.h"
#include "settings/local_text.h"
#include "support/files.h"
#include "support/pictures.h"
#include "support/run_cli.h"
#include "window_harness.h"
#include "window_parts.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;

// Enough that the run lasts many passes of the window's event loop.
constexpr int kPicturesPerFolder = 100;

// Records the text of a label each time it is painted while the window is
// busy: what a person saw during the run.
class PaintedWhileBusy : public QObject {
 public:
  PaintedWhileBusy(const MainWindow& window, QLabel& label) : window_(window), label_(label) {
    label_.installEventFilter(this);
  }

  const QStringList& texts() const { return texts_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &label_ && event->type() == QEvent::Paint && window_.busy())
      texts_ << label_.text();
    return QObject::eventFilter(watched, event);
  }

 private:
  const MainWindow& window_;
  QLabel& label_;
  QStringList texts_;
};

// What the window refused while its run went on, tried once from its event
// loop.
struct RefusalAttempts {
  bool tried = false;
  bool close_refused = false;
  QString width_after_typing;
  bool still_busy_after = false;
};

void TryWhileBusy(MainWindow& window, RefusalAttempts& attempts) {
  if (attempts.tried || !window.busy()) return;
  attempts.tried = true;
  attempts.close_refused = !window.close();
  QTest::mouseClick(Part<QPushButton>(window, "exit_button"), Qt::LeftButton);
  QTest::mouseClick(Part<QPushButton>(window, "browse_button"), Qt::LeftButton);
  QTest::mouseClick(Part<QPushButton>(window, "index_template_button"), Qt::LeftButton);
  QTest::mouseClick(Part<QPushButton>(window, "start_button"), Qt::LeftButton);
  auto* width = Part<QLineEdit>(window, "width_edit");
  QTest::keyClicks(width, "9");
  attempts.width_after_typing = width->text();
  attempts.still_busy_after = window.busy() && window.isVisible();
}

// The lines of `text` that start with `prefix`, without it.
QStringList LinesAfter(const std::string& text, const QString& prefix) {
  QStringList lines;
  for (const QString& line : LocalText(text).split('\n'))
    if (line.startsWith(prefix)) lines << line.mid(prefix.size());
  return lines;
}

QString WithoutSeconds(QString text) {
  return text.replace(QRegularExpression(" in [0-9]+\\.[0-9] s$"), " in T s");
}

}  // namespace

class WindowRunTest : public QObject {
  Q_OBJECT

 private slots:
  void paintsProgressRefusesInputAndReportsTheRun();
};

// A tree of two folders with enough pictures that the run takes a while,
// an unreadable picture and a page written twice (twice.jpg and twice.bmp).
void WindowRunTest::paintsProgressRefusesInputAndReportsTheRun() {
  // The window's settings file goes to a folder of the test's own.
  TemporaryCurrentFolder current_folder;
  QVERIFY(current_folder.made_current());
  AlbumFixture fixture;
  const std::string root = LocalBytes(fixture.root);
  fs::create_directories(root + "/sub");
  const std::string photo =
      test::ReadFile(std::string(CORVELLE_SOURCE_DIR) + "/examples/photos/Meadow.jpg");
  for (int i = 0; i < kPicturesPerFolder; ++i) {
    test::WriteFile(root + "/p" + std::to_string(i) + ".jpg", photo);
    test::WriteFile(root + "/sub/q" + std::to_string(i) + ".jpg", photo);
  }
  test::WriteFile(root + "/broken.jpg", "no picture");
  test::WriteFile(root + "/sub/twice.jpg", photo);
  test::WritePicture(root + "/sub/twice.bmp", 40, 30);
  const int total = 2 * kPicturesPerFolder + 3;
  Harness h;
  fixture.FillIn(*h.window);
  PaintedWhileBusy counts(*h.window, *Part<QLabel>(*h.window, "progress_label"));
  PaintedWhileBusy folders(*h.window, *Part<QLabel>(*h.window, "progress_folder_label"));
  RefusalAttempts attempts;
  QTimer attempt;
  QObject::connect(&attempt, &QTimer::timeout, [&] { TryWhileBusy(*h.window, attempts); });
  attempt.start(0);
  QString counts_at_the_end, folder_at_the_end;
  h.dialogs->while_open = [&] {
    counts_at_the_end = Part<QLabel>(*h.window, "progress_label")->text();
    folder_at_the_end = Part<QLabel>(*h.window, "progress_folder_label")->text();
  };

  Part<QPushButton>(*h.window, "start_button")->click();
  attempt.stop();

  // The window painted its progress during the run, and the total is the
  // tree's count.
  QVERIFY(!counts.texts().isEmpty());
  const QRegularExpression done_of_total("^([0-9]+) of ([0-9]+) pictures$");
  int last_done = 0;
  bool midway = false;
  for (const QString& text : counts.texts()) {
    if (text == "Counting pictures" || text.isEmpty()) continue;
    const QRegularExpressionMatch match = done_of_total.match(text);
    QVERIFY2(match.hasMatch(), qPrintable(text));
    QCOMPARE(match.captured(2).toInt(), total);
    QVERIFY(match.captured(1).toInt() >= last_done);
    last_done = match.captured(1).toInt();
    if (last_done < total) midway = true;
  }
  QVERIFY2(midway, qPrintable(counts.texts().join(" | ")));
  QVERIFY(!folders.texts().isEmpty());
  // The last progress stays shown while the box is open.
  QCOMPARE(counts_at_the_end, QString("%1 of %1 pictures").arg(total));
  QVERIFY2(folder_at_the_end.endsWith("/sub"), qPrintable(folder_at_the_end));

  // Nothing the user tried while busy went through.
  QVERIFY(attempts.tried);
  QVERIFY(attempts.close_refused);
  QVERIFY(attempts.still_busy_after);
  QCOMPARE(attempts.width_after_typing, QString("60"));
  QVERIFY(h.dialogs->folder_titles.empty());
  QVERIFY(h.dialogs->file_requests.empty());

  // One "Done" box, with the summary and the warnings that the command line
  // gives for the same tree.
  QCOMPARE(h.dialogs->boxes.size(), std::size_t{1});
  const ScriptedDialogs::Box& box = h.dialogs->boxes[0];
  QCOMPARE(box.kind, QString("information"));
  QCOMPARE(box.text, QString("Done"));
  QVERIFY(box.busy);
  const test::CliResult cli =
      test::RunCli({"album", "--root", root, "--index-template", LocalBytes(fixture.index_template),
                    "--picture-template", LocalBytes(fixture.picture_template), "--width", "60",
                    "--height", "60", "--columns", "4"});
  QCOMPARE(cli.exit_code, 0);
  const QStringList summary = LocalText(test::WithoutSeconds(cli.out)).split('\n');
  QCOMPARE(WithoutSeconds(box.informative_text), summary.first());
  QVERIFY2(box.informative_text.startsWith("2 folders, "), qPrintable(box.informative_text));
  const QStringList warnings = LinesAfter(cli.err, "corvelle-cli: warning: ");
  QCOMPARE(warnings.size(), 2);
  QVERIFY(warnings[0].startsWith("skipped " + fixture.root + "/broken.jpg: "));
  QVERIFY(warnings[1].contains("twice.html is written twice"));
  QCOMPARE(box.detailed_text, warnings.join('\n'));

  // Idle again: the window looks as before the run.
  QVERIFY(Part<QLabel>(*h.window, "progress_label")->text().isEmpty());
  QVERIFY(Part<QLabel>(*h.window, "progress_folder_label")->text().isEmpty());
  QVERIFY(QApplication::overrideCursor() == nullptr);
  Part<QPushButton>(*h.window, "exit_button")->click();
  QVERIFY(!h.window->isVisible());
}

}  // namespace corvelle

int main(int argc, char* argv[]) { return corvelle::RunWindowTests<corvelle::WindowRunTest>(argc, argv); }

#include "window_run_test.moc"
