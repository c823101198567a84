/*
 * Implements the dialog interface with Qt's own widgets, plus two helpers that choose where a
 * dialog opens. Every message box carries the application title, and the information box widens
 * itself so its informative line is not wrapped. The file dialog takes its filters, filter choice
 * and last file from the shared OpenDialogState and returns a new choice, which the caller stores
 * back. DialogStartFolder and FolderOfFile pick the folder it opens at, and the paths handed back
 * use the platform's separators.
 */
#include "gui/window_dialogs.h"

#include <algorithm>

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QStyle>

namespace corvelle {
namespace {

const QString kBoxTitle = QStringLiteral("Corvelle");

// Qt's box takes its width from its main text and wraps the informative
// text to fit; a short main text ("Done") would squeeze a one-line summary
// into a narrow column. A spacer across the box's grid keeps room for the
// summary on one line.
void MakeRoomForInformativeText(QMessageBox& box, const QString& informative_text) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  // Without a grid layout or without informative text, the box is left as Qt builds it.
  if (grid == nullptr || informative_text.isEmpty()) return;
  // The text's width plus twice the style's icon size. For example, a 300-pixel line with 32-pixel
  // icons asks for 364 pixels.
  const int width = box.fontMetrics().horizontalAdvance(informative_text) +
                    box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize) * 2;
  // Added as a new last row spanning every column and zero pixels high, so it widens the box
  // without making it taller.
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                grid->rowCount(), 0, 1, grid->columnCount());
}

}  // namespace

void QtWindowDialogs::ShowError(QWidget* parent, const QString& text) {
  QMessageBox::critical(parent, kBoxTitle, text, QMessageBox::Ok);
}

void QtWindowDialogs::ShowInformation(QWidget* parent, const QString& text,
                                      const QString& informative_text,
                                      const QString& detailed_text) {
  QMessageBox box(QMessageBox::Information, kBoxTitle, text, QMessageBox::Ok, parent);
  box.setInformativeText(informative_text);
  if (!detailed_text.isEmpty()) box.setDetailedText(detailed_text);
  MakeRoomForInformativeText(box, informative_text);
  box.exec();
}

std::optional<QString> QtWindowDialogs::BrowseForFolder(QWidget* parent, const QString& title,
                                                        const QString& start_folder) {
  QFileDialog dialog(parent, title);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setDirectory(start_folder);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  // Qt returns paths with forward slashes; this converts them to the platform's own separators,
  // such as backslashes on Windows.
  return QDir::toNativeSeparators(chosen.first());
}

std::optional<OpenDialogChoice> QtWindowDialogs::OpenFile(QWidget* parent,
                                                          const OpenDialogState& state,
                                                          const QString& start_folder) {
  QFileDialog dialog(parent);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setNameFilters(state.filters);
  // A stored index outside the filter list selects no filter and leaves Qt's default, for example
  // index 0 when there are no filters.
  if (state.filter_index >= 0 && state.filter_index < state.filters.size()) {
    dialog.selectNameFilter(state.filters.at(state.filter_index));
  }
  dialog.setDirectory(start_folder);
  // The last file is preselected only when the dialog opens in that file's folder, since elsewhere
  // its bare name would refer to a different file.
  if (!state.file_name.isEmpty() && FolderOfFile(state.file_name) == start_folder)
    dialog.selectFile(QFileInfo(state.file_name).fileName());
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  OpenDialogChoice choice;
  choice.file_name = QDir::toNativeSeparators(QFileInfo(chosen.first()).absoluteFilePath());
  // indexOf gives -1 when the selected filter is not in the list, and that case is stored as 0.
  choice.filter_index = std::max<int>(0, state.filters.indexOf(dialog.selectedNameFilter()));
  return choice;
}

void QtWindowDialogs::OpenUrl(const QUrl& url) { QDesktopServices::openUrl(url); }

QString DialogStartFolder(std::initializer_list<QString> candidates) {
  // Candidates are tried in the order given, so callers list the most specific folder first.
  for (const QString& candidate : candidates) {
    const QFileInfo folder(candidate);
    if (!candidate.isEmpty() && folder.isDir()) return folder.absoluteFilePath();
  }
  return QDir::homePath();
}

QString FolderOfFile(const QString& file) {
  // The folder is made absolute, so a bare "a.txt" gives the absolute path of the current
  // directory.
  return file.isEmpty() ? QString() : QFileInfo(file).absolutePath();
}

}  // namespace corvelle
