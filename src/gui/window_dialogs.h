// What the main window asks of the user and of the desktop: message boxes,
// the folder and file dialogs, and opening a link. The window talks to this
// small interface only, so that tests can answer in place of a person.
#pragma once

#include <initializer_list>
#include <optional>

#include <QString>
#include <QStringList>
#include <QUrl>

class QWidget;

namespace corvelle {

// The state of the one file-open dialog that several buttons share: its
// filter choices, the choice in effect and the last file chosen, which the
// next opening offers again.
struct OpenDialogState {
  QStringList filters;
  int filter_index = 0;
  QString file_name;
};

struct OpenDialogChoice {
  QString file_name;  // full path
  int filter_index = 0;
};

class WindowDialogs {
 public:
  virtual ~WindowDialogs() = default;

  // Modal boxes with one OK button; they return once the box is closed.
  virtual void ShowError(QWidget* parent, const QString& text) = 0;
  // `informative_text`, when not empty, stands below `text`;
  // `detailed_text`, when not empty, is shown on the user's request.
  virtual void ShowInformation(QWidget* parent, const QString& text,
                               const QString& informative_text, const QString& detailed_text) = 0;

  // A modal folder dialog titled `title`, open at `start_folder` with
  // nothing pre-selected. The chosen folder's full path, or nothing on
  // Cancel.
  virtual std::optional<QString> BrowseForFolder(QWidget* parent, const QString& title,
                                                 const QString& start_folder) = 0;

  // Runs the file-open dialog described by `state`, open at `start_folder`
  // (with the state's last file pre-selected when it is there). The choice,
  // or nothing on Cancel; the caller keeps the choice in its state.
  virtual std::optional<OpenDialogChoice> OpenFile(QWidget* parent, const OpenDialogState& state,
                                                    const QString& start_folder) = 0;

  // Hands `url` to the desktop and does not wait; failures go unreported.
  virtual void OpenUrl(const QUrl& url) = 0;
};

// The real thing: Qt's message boxes, file dialogs and desktop services.
// None of them changes the process's current directory.
class QtWindowDialogs : public WindowDialogs {
 public:
  void ShowError(QWidget* parent, const QString& text) override;
  void ShowInformation(QWidget* parent, const QString& text, const QString& informative_text,
                       const QString& detailed_text) override;
  std::optional<QString> BrowseForFolder(QWidget* parent, const QString& title,
                                         const QString& start_folder) override;
  std::optional<OpenDialogChoice> OpenFile(QWidget* parent, const OpenDialogState& state,
                                           const QString& start_folder) override;
  void OpenUrl(const QUrl& url) override;
};

// The folder a dialog opens at: the first of `candidates` that names an
// existing folder (made absolute), else the user's home folder. Empty
// candidates are passed over.
QString DialogStartFolder(std::initializer_list<QString> candidates);

// The folder of `file` (made absolute), or "" for "".
QString FolderOfFile(const QString& file);

}  // namespace corvelle
