// The main window's widgets as the tests reach them: by their object names.
#pragma once

#include <QApplication>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QtGlobal>

#include "codecs/codecs.h"
#include "gui/main_window.h"

namespace corvelle {

// The child of `window` named `name`; a missing one ends the test program,
// since every test after it would fail for the same reason.
template <typename T>
T* Part(const MainWindow& window, const char* name) {
  T* widget = window.findChild<T*>(QString::fromLatin1(name));
  if (widget == nullptr) qFatal("The main window has no %s", name);
  return widget;
}

// The six text fields, in the order of the settings file's elements.
inline const char* const kFieldNames[] = {"root_folder_edit", "index_template_edit",
                                          "picture_template_edit", "width_edit",
                                          "height_edit", "columns_edit"};

inline QStringList FieldTexts(const MainWindow& window) {
  QStringList texts;
  for (const char* name : kFieldNames) texts << Part<QLineEdit>(window, name)->text();
  return texts;
}

// Sets the six fields to `texts`, in the order of kFieldNames.
inline void TypeFields(MainWindow& window, const QStringList& texts) {
  for (int i = 0; i < 6; ++i) Part<QLineEdit>(window, kFieldNames[i])->setText(texts[i]);
}

// The main function of a window test program: the application and the
// image layer, then the tests of `Test`.
template <typename Test>
int RunWindowTests(int argc, char* argv[]) {
  QApplication application(argc, argv);
  ImageLayer image_layer;
  Test test;
  return QTest::qExec(&test, argc, argv);
}

}  // namespace corvelle
