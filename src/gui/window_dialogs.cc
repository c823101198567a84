#include "gui/window_dialogs.h"

#include <algorithm>

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace corvelle {
namespace {

const QString kBoxTitle = QStringLiteral("Corvelle");

}  // namespace

void QtWindowDialogs::ShowError(QWidget* parent, const QString& text) {
  QMessageBox::critical(parent, kBoxTitle, text, QMessageBox::Ok);
}

void QtWindowDialogs::ShowInformation(QWidget* parent, const QString& text) {
  QMessageBox::information(parent, kBoxTitle, text, QMessageBox::Ok);
}

std::optional<QString> QtWindowDialogs::BrowseForFolder(QWidget* parent,
                                                        const QString& title) {
  QFileDialog dialog(parent, title);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // Start at the top of the file system, with no folder chosen yet.
  dialog.setDirectory(QDir::rootPath());
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  return QDir::toNativeSeparators(chosen.first());
}

std::optional<OpenDialogChoice> QtWindowDialogs::OpenFile(QWidget* parent,
                                                          const OpenDialogState& state) {
  QFileDialog dialog(parent);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setNameFilters(state.filters);
  if (state.filter_index >= 0 && state.filter_index < state.filters.size()) {
    dialog.selectNameFilter(state.filters.at(state.filter_index));
  }
  if (!state.file_name.isEmpty()) {
    QFileInfo last(state.file_name);
    dialog.setDirectory(last.absolutePath());
    dialog.selectFile(last.fileName());
  }
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  OpenDialogChoice choice;
  choice.file_name = QDir::toNativeSeparators(QFileInfo(chosen.first()).absoluteFilePath());
  choice.filter_index = std::max<int>(0, state.filters.indexOf(dialog.selectedNameFilter()));
  return choice;
}

void QtWindowDialogs::OpenUrl(const QUrl& url) { QDesktopServices::openUrl(url); }

}  // namespace corvelle
