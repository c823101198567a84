// The main window as the window tests drive it: a scripted stand-in for the
// boxes and dialogs that records what the window showed and the state the
// window was in while each box was open, the window wired to it, and a
// small album to run.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTest>
#include <QUrl>

#include "gui/main_window.h"
#include "gui/window_dialogs.h"
#include "support/temp_dir.h"
#include "window_parts.h"

namespace corvelle {

inline bool WaitCursorShown() {
  const QCursor* cursor = QApplication::overrideCursor();
  return cursor && cursor->shape() == Qt::WaitCursor;
}

class ScriptedDialogs : public WindowDialogs {
 public:
  struct Box {
    QString kind;
    QString text;
    QString informative_text;
    QString detailed_text;
    bool busy;
    bool wait_cursor;
    bool close_refused;
  };

  void ShowError(QWidget*, const QString& text) override { Record("error", text); }
  void ShowInformation(QWidget*, const QString& text, const QString& informative_text,
                       const QString& detailed_text) override {
    Record("information", text, informative_text, detailed_text);
  }

  std::optional<QString> BrowseForFolder(QWidget*, const QString& title,
                                         const QString& start_folder) override {
    folder_titles.push_back(title);
    folder_starts.push_back(start_folder);
    return folder_answer;
  }

  std::optional<OpenDialogChoice> OpenFile(QWidget*, const OpenDialogState& state,
                                           const QString& start_folder) override {
    file_requests.push_back(state);
    file_starts.push_back(start_folder);
    return file_answer;
  }

  void OpenUrl(const QUrl& url) override { urls.push_back(url); }

  MainWindow* window = nullptr;
  bool try_close = false;            // ask the window to close while a box is open
  std::function<void()> while_open;  // more to do while a box is open
  std::vector<Box> boxes;
  std::optional<QString> folder_answer;
  std::optional<OpenDialogChoice> file_answer;
  std::vector<QString> folder_titles;
  std::vector<QString> folder_starts;
  std::vector<OpenDialogState> file_requests;
  std::vector<QString> file_starts;
  std::vector<QUrl> urls;

 private:
  void Record(const QString& kind, const QString& text, const QString& informative_text = {},
              const QString& detailed_text = {}) {
    Box box{kind, text, informative_text, detailed_text, window->busy(), WaitCursorShown(), false};
    if (try_close) box.close_refused = !window->close();
    if (while_open) while_open();
    boxes.push_back(box);
  }
};

// A window wired to a scripted stand-in, shown on the offscreen screen.
struct Harness {
  Harness() {
    auto owned = std::make_unique<ScriptedDialogs>();
    dialogs = owned.get();
    window = std::make_unique<MainWindow>(std::move(owned));
    dialogs->window = window.get();
    window->show();
  }
  ScriptedDialogs* dialogs;
  std::unique_ptr<MainWindow> window;
};

// A root folder without pictures and two small templates beside it.
struct AlbumFixture {
  AlbumFixture() {
    QDir().mkpath(Path("album"));
    root = Path("album");
    index_template = Path("index-template.html");
    picture_template = Path("picture-template.html");
    Write(index_template, "<html>INDEX<#FOLDERS></html>");
    Write(picture_template, "<html><#PICTURE></html>");
  }
  static void Write(const QString& path, const QByteArray& text) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
  }
  QString Path(const std::string& name) const { return QString::fromStdString(dir / name); }
  void FillIn(MainWindow& window, const QString& width = "60", const QString& height = "60",
              const QString& columns = "4") const {
    TypeFields(window, {root, index_template, picture_template, width, height, columns});
  }
  QString IndexPage() const { return QDir(root).filePath("index.html"); }

  test::TempDir dir;
  QString root, index_template, picture_template;
};

}  // namespace corvelle
