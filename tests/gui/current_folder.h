// A fresh temporary folder made the current directory for as long as this
// object lives, so that the "config.xml" a window reads and writes belongs to
// one test alone. The previous current directory comes back at the end, and
// the folder goes with everything in it.
#pragma once

#include <QDir>
#include <QString>

#include "support/temp_dir.h"

namespace corvelle {

class TemporaryCurrentFolder {
 public:
  TemporaryCurrentFolder()
      : previous_(QDir::currentPath()), made_current_(QDir::setCurrent(path())) {}
  ~TemporaryCurrentFolder() { QDir::setCurrent(previous_); }
  TemporaryCurrentFolder(const TemporaryCurrentFolder&) = delete;
  TemporaryCurrentFolder& operator=(const TemporaryCurrentFolder&) = delete;

  bool made_current() const { return made_current_; }
  QString path() const { return QString::fromStdString(dir_.path()); }

 private:
  test::TempDir dir_;  // made first, removed last
  QString previous_;
  bool made_current_;
};

}  // namespace corvelle
