// Loading and storing the main window's fields in the settings file
// "config.xml". The window keeps no settings object of its own: at start it
// takes the fields from LoadConfigFields, at exit it hands them to
// StoreConfigFields, which always writes a complete new file.
//
// Field and property correspond one to one:
//   root_folder       edRootFolder        LastDir
//   main_template     edMainTemplate      LastMainTemplate
//   picture_template  edPictureTemplate   LastPictureTemplate
//   width             lbledWidth          ThumbWidth
//   height            lbledHeight         ThumbHeight
//   columns           lbledColumns        Cols
// The window sets its fields in the order edMainTemplate, edPictureTemplate,
// edRootFolder, lbledWidth, lbledHeight, lbledColumns.
#pragma once

#include <QString>

namespace corvelle {

// Relative: resolved against the current directory when read and written.
inline constexpr char kConfigFileName[] = "config.xml";

struct ConfigFields {
  QString root_folder;
  QString main_template;
  QString picture_template;
  QString width;
  QString height;
  QString columns;

  bool operator==(const ConfigFields&) const = default;
};

// The fields stored in `path`; all empty when no such file exists. Throws
// Error when the file cannot be read or is not a valid settings file.
ConfigFields LoadConfigFields(const QString& path = QString::fromLatin1(kConfigFileName));

// Writes `fields` to `path`, replacing the file only once the new one is
// complete. Throws FileError naming the file when it cannot be written;
// the old file then stays as it was.
void StoreConfigFields(const ConfigFields& fields, const QString& path = QString::fromLatin1(kConfigFileName));

}  // namespace corvelle
