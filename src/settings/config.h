// The program's settings as the settings file holds them: the last root
// folder, template paths and thumbnail numbers, all held as the texts typed
// in the main window. Stored in "config.xml" by the XML serializer; the
// property order below is the order of the elements in that file. The
// values are reached through the properties only (config_file.cc maps them
// to and from AlbumSettings).
#pragma once

#include <QString>

#include "settings/persistent.h"

namespace corvelle {

class Config : public Persistent {
  Q_OBJECT
  // Stored files name the settings element <TConfig>.
  Q_CLASSINFO("StoredName", "TConfig")
  Q_PROPERTY(QString LastDir MEMBER last_dir)
  Q_PROPERTY(QString LastMainTemplate MEMBER last_main_template)
  Q_PROPERTY(QString LastPictureTemplate MEMBER last_picture_template)
  Q_PROPERTY(QString ThumbWidth MEMBER thumb_width)
  Q_PROPERTY(QString ThumbHeight MEMBER thumb_height)
  Q_PROPERTY(QString Cols MEMBER cols)

 public:
  Q_INVOKABLE explicit Config(QObject* parent = nullptr);

 private:
  QString last_dir;
  QString last_main_template;
  QString last_picture_template;
  QString thumb_width;
  QString thumb_height;
  QString cols;
};

}  // namespace corvelle
