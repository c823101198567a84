// A fresh temporary folder made the current directory for as long as this
// object lives, so that the "config.xml" a window reads and writes belongs to
// one test alone. The previous current directory comes back at the end, and
// the folder goes with everything in it.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace corvelle {

class TemporaryCurrentFolder {
 public:
  TemporaryCurrentFolder() : previous_(QDir::currentPath()) {
    made_current_ = dir_.isValid() && QDir::setCurrent(dir_.path());
  }
  ~TemporaryCurrentFolder() {
    QDir::setCurrent(previous_);
    // A test may have made the folder read-only.
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  TemporaryCurrentFolder(const TemporaryCurrentFolder&) = delete;
  TemporaryCurrentFolder& operator=(const TemporaryCurrentFolder&) = delete;

  bool made_current() const { return made_current_; }
  QString path() const { return dir_.path(); }
  QString FilePath(const QString& name) const { return dir_.filePath(name); }

 private:
  QString previous_;
  QTemporaryDir dir_;
  bool made_current_ = false;
};

}  // namespace corvelle
