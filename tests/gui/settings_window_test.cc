// The main window and its settings file "config.xml" on the offscreen
// platform: what creating the window reads, what destroying it writes, and
// what the user is shown when either goes wrong. Every test runs in a fresh
// folder of its own, made the current directory.
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "gui/main_window.h"
#include "gui/window_dialogs.h"
#include "gui/window_signals.h"
#include "codecs/codecs.h"
#include "current_folder.h"
#include "support/as_nobody.h"
#include "window_parts.h"

namespace corvelle {
namespace {

// Records the error boxes the window shows. The record belongs to the test,
// because the window shows the last box while it is being destroyed.
class RecordingDialogs : public WindowDialogs {
 public:
  explicit RecordingDialogs(std::vector<QString>& errors) : errors_(errors) {}

  void ShowError(QWidget*, const QString& text) override { errors_.push_back(text); }
  void ShowInformation(QWidget*, const QString&, const QString&, const QString&) override {}
  std::optional<QString> BrowseForFolder(QWidget*, const QString&, const QString&) override {
    return {};
  }
  std::optional<OpenDialogChoice> OpenFile(QWidget*, const OpenDialogState&,
                                           const QString&) override {
    return {};
  }
  void OpenUrl(const QUrl&) override {}

 private:
  std::vector<QString>& errors_;
};

std::unique_ptr<MainWindow> OpenWindow(std::vector<QString>& errors) {
  auto window = std::make_unique<MainWindow>(std::make_unique<RecordingDialogs>(errors));
  window->show();
  return window;
}

// The eleven lines of the settings file, each ending with CR LF; the values
// are given as they stand in the file, escaped.
QByteArray SettingsFile(const QStringList& escaped) {
  const char* names[] = {"LastDir", "LastMainTemplate", "LastPictureTemplate",
                         "ThumbWidth", "ThumbHeight", "Cols"};
  QByteArray text = "<?xml version=\"1.0\"?>\r\n<root>\r\n  <TConfig>\r\n";
  for (int i = 0; i < 6; ++i) {
    text += QByteArray("    <") + names[i] + ">" + escaped[i].toUtf8() + "</" + names[i] + ">\r\n";
  }
  return text + "  </TConfig>\r\n</root>\r\n";
}

const QStringList kFields = {"/pics/Tom & Jerry", "/tpl/index.html", "/tpl/picture.html",
                             "120", "90", "4"};
const QByteArray kCanonicalFile = SettingsFile(
    {"/pics/Tom &amp; Jerry", "/tpl/index.html", "/tpl/picture.html", "120", "90", "4"});

// Typed over the loaded values: stored exactly as they stand, blanks and
// hexadecimal numbers included.
const QStringList kTypedFields = {"/albums/Tom & Jerry <2024>", "/tpl/new index.html",
                                  "/tpl/new picture.html", "160", " 120", "$5"};
const QByteArray kTypedFile =
    SettingsFile({"/albums/Tom &amp; Jerry &lt;2024&gt;", "/tpl/new index.html",
                  "/tpl/new picture.html", "160", " 120", "$5"});

const QString kConfigFile = QStringLiteral("config.xml");

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(cannot be read)");
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Whether process `pid` has a handler of its own for SIGTERM, from the
// caught-signals mask that Linux shows in /proc.
bool CatchesSigterm(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("SigCgt:")) {
      bool ok = false;
      qulonglong caught = line.mid(7).trimmed().toULongLong(&ok, 16);
      return ok && (caught & (1ULL << (SIGTERM - 1)));
    }
  }
  return false;
}

}  // namespace

class SettingsWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void withoutAFileEveryFieldIsEmpty();
  void fillsTheFields_data();
  void fillsTheFields();
  void closingWritesTheDocumentedLines_data();
  void closingWritesTheDocumentedLines();
  void unreadableFileOpensEmptyAndIsReplacedAtExit_data();
  void unreadableFileOpensEmptyAndIsReplacedAtExit();
  void qtErrorBoxBeforeTheWindowAppears();
  void failedWriteInReadOnlyFolderKeepsTheOldFile();
  void failedWriteOverAFolderNamedConfigXml();
  void programStoresTheSettingsOnSigterm();

 private:
  std::optional<TemporaryCurrentFolder> folder_;
};

void SettingsWindowTest::init() {
  folder_.emplace();
  QVERIFY(folder_->made_current());
}

void SettingsWindowTest::cleanup() { folder_.reset(); }

void SettingsWindowTest::withoutAFileEveryFieldIsEmpty() {
  std::vector<QString> errors;
  auto window = OpenWindow(errors);
  QCOMPARE(FieldTexts(*window), QStringList(6, QString()));
  QVERIFY(!Part<QCheckBox>(*window, "skip_thumbs_check")->isChecked());
  QVERIFY(!QFile::exists(kConfigFile));

  window.reset();
  QCOMPARE(ReadFile(kConfigFile), SettingsFile(QStringList(6, QString())));
  QVERIFY(errors.empty());
}

void SettingsWindowTest::fillsTheFields_data() {
  QTest::addColumn<QByteArray>("file");
  QTest::addColumn<QStringList>("fields");
  const QByteArray values =
      "<LastDir>/pics/Tom &amp; Jerry</LastDir><LastMainTemplate>/tpl/index.html</LastMainTemplate>"
      "<LastPictureTemplate>/tpl/picture.html</LastPictureTemplate>"
      "<ThumbWidth>120</ThumbWidth><ThumbHeight>90</ThumbHeight><Cols>4</Cols>";

  QTest::newRow("canonical") << kCanonicalFile << kFields;
  QTest::newRow("another element name inside root")
      << "<?xml version=\"1.0\"?><root><Settings>" + values + "</Settings></root>" << kFields;
  QTest::newRow("other order, extra elements, LF line ends")
      << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n <TConfig>\n"
                    "  <Cols>4</Cols>\n  <SkipThumbs>True</SkipThumbs>\n"
                    "  <ThumbHeight>90</ThumbHeight>\n  <Extra><Deeper>x</Deeper></Extra>\n"
                    "  <ThumbWidth>120</ThumbWidth>\n"
                    "  <LastPictureTemplate>/tpl/picture.html</LastPictureTemplate>\n"
                    "  <LastMainTemplate>/tpl/index.html</LastMainTemplate>\n"
                    "  <lastdir>/wrong/case</lastdir>\n"
                    "  <LastDir>/pics/Tom &amp; Jerry</LastDir>\n  <LastDir>/second</LastDir>\n"
                    " </TConfig>\n <Other/>\n</root>\n")
      << kFields;
  QTest::newRow("missing elements")
      << QByteArray("<root><TConfig><LastMainTemplate>/tpl/index.html</LastMainTemplate>"
                    "<LastPictureTemplate>/tpl/picture.html</LastPictureTemplate>"
                    "<ThumbWidth>120</ThumbWidth><ThumbHeight>90</ThumbHeight></TConfig></root>")
      << QStringList({"", "/tpl/index.html", "/tpl/picture.html", "120", "90", ""});
  QTest::newRow("namespace prefix")
      << QByteArray("<c:root xmlns:c=\"urn:corvelle\"><c:TConfig>"
                    "<c:LastDir>/pics/Tom &amp; Jerry</c:LastDir>"
                    "<c:LastMainTemplate>/tpl/index.html</c:LastMainTemplate>"
                    "<c:LastPictureTemplate>/tpl/picture.html</c:LastPictureTemplate>"
                    "<c:ThumbWidth>120</c:ThumbWidth><c:ThumbHeight>90</c:ThumbHeight>"
                    "<c:Cols>4</c:Cols></c:TConfig></c:root>")
      << kFields;
  QTest::newRow("escaped values")
      << SettingsFile({"/pics/Tom &#38; Jerry", "/tpl/&lt;a&gt; &quot;b&quot;.html",
                       "<![CDATA[/tpl/x&y<z>.html]]>", "&#x31;20", "9&#48;", "4"})
      << QStringList({"/pics/Tom & Jerry", "/tpl/<a> \"b\".html", "/tpl/x&y<z>.html", "120",
                      "90", "4"});
}

// Each element lands in its own field; the check box is no setting.
void SettingsWindowTest::fillsTheFields() {
  QFETCH(QByteArray, file);
  QFETCH(QStringList, fields);
  QVERIFY(WriteFile(kConfigFile, file));

  std::vector<QString> errors;
  auto window = OpenWindow(errors);

  QCOMPARE(FieldTexts(*window), fields);
  QVERIFY(!Part<QCheckBox>(*window, "skip_thumbs_check")->isChecked());
  QVERIFY(errors.empty());
}

void SettingsWindowTest::closingWritesTheDocumentedLines_data() {
  QTest::addColumn<QString>("way");
  QTest::newRow("Exit") << "Exit";
  QTest::newRow("close box") << "close box";
  QTest::newRow("SIGTERM") << "SIGTERM";
}

// Closing only hides the window; destroying it writes the fields, which the
// next window then finds, with the check box unchecked again.
void SettingsWindowTest::closingWritesTheDocumentedLines() {
  QFETCH(QString, way);
  QVERIFY(WriteFile(kConfigFile, kCanonicalFile));
  std::vector<QString> errors;
  auto window = OpenWindow(errors);
  std::optional<CloseOnTerminationSignals> close_on_signals;
  close_on_signals.emplace(window.get());
  QCOMPARE(FieldTexts(*window), kFields);
  TypeFields(*window, kTypedFields);
  Part<QCheckBox>(*window, "skip_thumbs_check")->setChecked(true);

  if (way == "Exit") {
    Part<QPushButton>(*window, "exit_button")->click();
  } else if (way == "close box") {
    window->close();
  } else {
    std::raise(SIGTERM);
  }
  QTRY_VERIFY(!window->isVisible());
  QCOMPARE(ReadFile(kConfigFile), kCanonicalFile);

  close_on_signals.reset();
  window.reset();
  QCOMPARE(ReadFile(kConfigFile), kTypedFile);
  QVERIFY(errors.empty());

  window = OpenWindow(errors);
  QCOMPARE(FieldTexts(*window), kTypedFields);
  QVERIFY(!Part<QCheckBox>(*window, "skip_thumbs_check")->isChecked());
}

void SettingsWindowTest::unreadableFileOpensEmptyAndIsReplacedAtExit_data() {
  QTest::addColumn<QByteArray>("file");
  QTest::addColumn<QString>("message");  // the whole message, or its start when it ends in "..."
  QTest::newRow("not well-formed")
      << QByteArray("<?xml version=\"1.0\"?>\r\n<root>\r\n  <TConfig>\r\n    <LastDir>/pics</LastDir>\r\n")
      << "Cannot read \"config.xml\", line ...";
  QTest::newRow("empty file") << QByteArray() << "Cannot read \"config.xml\", line ...";
  QTest::newRow("element holding an element")
      << QByteArray("<root><TConfig><LastDir>/pics<b>x</b></LastDir><Cols>4</Cols></TConfig></root>")
      << "Element does not contain a single text node";
}

// The window opens anyway with every field empty, and at exit writes a
// complete new file from the fields in place of the broken one.
void SettingsWindowTest::unreadableFileOpensEmptyAndIsReplacedAtExit() {
  QFETCH(QByteArray, file);
  QFETCH(QString, message);
  QVERIFY(WriteFile(kConfigFile, file));

  std::vector<QString> errors;
  auto window = OpenWindow(errors);

  QCOMPARE(errors.size(), std::size_t{1});
  if (message.endsWith("...")) {
    QVERIFY2(errors[0].startsWith(message.chopped(3)), qPrintable(errors[0]));
  } else {
    QCOMPARE(errors[0], message);
  }
  QVERIFY(window->isVisible());
  QCOMPARE(FieldTexts(*window), QStringList(6, QString()));

  TypeFields(*window, kTypedFields);
  Part<QPushButton>(*window, "exit_button")->click();
  window.reset();
  QCOMPARE(ReadFile(kConfigFile), kTypedFile);
  QCOMPARE(errors.size(), std::size_t{1});
}

// Qt's own box, shown while the window is being created: it is modal, runs
// before the window is on the screen and lets the creation go on once the
// user has pressed OK.
void SettingsWindowTest::qtErrorBoxBeforeTheWindowAppears() {
  QVERIFY(WriteFile(kConfigFile, "<root><TConfig><LastDir>"));
  QString text;
  bool critical_with_ok = false;
  bool window_on_screen = true;
  QTimer answer;
  connect(&answer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    answer.stop();
    text = box->text();
    critical_with_ok = box->icon() == QMessageBox::Critical &&
                       box->standardButtons() == QMessageBox::Ok;
    window_on_screen = false;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (qobject_cast<MainWindow*>(widget) && widget->isVisible()) window_on_screen = true;
    }
    box->button(QMessageBox::Ok)->click();
  });
  answer.start(10);

  auto window = std::make_unique<MainWindow>();

  QVERIFY2(text.startsWith("Cannot read \"config.xml\""), qPrintable(text));
  QVERIFY(critical_with_ok);
  QVERIFY(!window_on_screen);
  QCOMPARE(FieldTexts(*window), QStringList(6, QString()));
  window->show();
  Part<QLineEdit>(*window, "width_edit")->setText("60");
  window.reset();
  QCOMPARE(ReadFile(kConfigFile), SettingsFile({"", "", "", "60", "", ""}));
}

// The folder cannot take a new file: the error names the file and its
// cause, the old file stays as it was and no temporary file is left.
void SettingsWindowTest::failedWriteInReadOnlyFolderKeepsTheOldFile() {
  QVERIFY(WriteFile(kConfigFile, kCanonicalFile));
  QVERIFY(QFile::setPermissions(folder_->path(), QFile::ReadOwner | QFile::ExeOwner |
                                                     QFile::ReadGroup | QFile::ExeGroup |
                                                     QFile::ReadOther | QFile::ExeOther));
  std::vector<QString> errors;
  auto window = OpenWindow(errors);
  QCOMPARE(FieldTexts(*window), kFields);
  TypeFields(*window, kTypedFields);
  Part<QPushButton>(*window, "exit_button")->click();

  {
    test::AsNobody nobody;
    QVERIFY(nobody.switched());
    window.reset();
  }

  QCOMPARE(errors, std::vector<QString>{"Cannot write \"config.xml\": File access denied"});
  QCOMPARE(ReadFile(kConfigFile), kCanonicalFile);
  QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
           QStringList({"config.xml"}));
}

// A folder named "config.xml" is no settings file: the window opens empty
// without a word, and at exit the new file cannot replace the folder.
void SettingsWindowTest::failedWriteOverAFolderNamedConfigXml() {
  QVERIFY(QDir().mkdir(kConfigFile));
  QVERIFY(WriteFile(kConfigFile + "/kept", "kept"));
  std::vector<QString> errors;
  auto window = OpenWindow(errors);
  QVERIFY(errors.empty());
  QCOMPARE(FieldTexts(*window), QStringList(6, QString()));
  TypeFields(*window, kTypedFields);

  window.reset();

  QCOMPARE(errors, std::vector<QString>{"Cannot write \"config.xml\": File access denied"});
  QCOMPARE(QDir(kConfigFile).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
           QStringList({"kept"}));
  QCOMPARE(ReadFile(kConfigFile + "/kept"), QByteArray("kept"));
  QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
           QStringList({"config.xml"}));
}

// The real program, started in a folder with a settings file in another
// layout, rewrites it in the documented one when told to terminate.
void SettingsWindowTest::programStoresTheSettingsOnSigterm() {
  QVERIFY(WriteFile(kConfigFile,
                    "<?xml version=\"1.0\"?>\n<root>\n<Settings>\n<Cols>4</Cols>\n"
                    "<ThumbHeight>90</ThumbHeight>\n<ThumbWidth>120</ThumbWidth>\n"
                    "<LastPictureTemplate>/tpl/picture.html</LastPictureTemplate>\n"
                    "<LastMainTemplate>/tpl/index.html</LastMainTemplate>\n"
                    "<LastDir>/pics/Tom &amp; Jerry</LastDir>\n</Settings>\n</root>\n"));
  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  program.setProcessEnvironment(environment);
  program.setWorkingDirectory(folder_->path());
  program.start(QStringLiteral(CORVELLE_GUI), {});
  QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));

  // Sent any earlier, SIGTERM would simply end the program; so wait until
  // the program has its handler (it installs it once the window exists).
  QDeadlineTimer deadline(10000);
  while (!CatchesSigterm(program.processId()) && !deadline.hasExpired() &&
         program.state() == QProcess::Running) {
    QTest::qWait(20);
  }
  QVERIFY2(CatchesSigterm(program.processId()), program.readAllStandardError().constData());
  QCOMPARE(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);

  // Bounded: a program that does not end is killed (also by ~QProcess).
  bool finished = program.waitForFinished(10000);
  if (!finished) program.kill();
  QVERIFY2(finished, "the program did not end within 10 s of SIGTERM");
  QCOMPARE(program.exitStatus(), QProcess::NormalExit);
  QCOMPARE(program.exitCode(), 0);
  QCOMPARE(ReadFile(kConfigFile), kCanonicalFile);
}

}  // namespace corvelle

int main(int argc, char* argv[]) { return corvelle::RunWindowTests<corvelle::SettingsWindowTest>(argc, argv); }

#include "settings_window_test.moc"
