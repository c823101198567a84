// Loading and storing the album settings in the settings file "config.xml".
// The window keeps no settings object of its own: at start it shows what
// LoadAlbumSettings gives, at exit it hands its fields to
// StoreAlbumSettings, which always writes a complete new file.
//
// The file holds the six texts of AlbumSettings as the properties of a
// Config object (see config.h); the check box state skip_thumbs is no
// stored setting.
#pragma once

#include <QString>

#include "app/album_settings.h"

namespace corvelle {

// Relative: resolved against the current directory when read and written.
inline constexpr char kConfigFileName[] = "config.xml";

// The settings stored in `path`, skip_thumbs false; all texts empty when no
// such file exists. Throws Error when the file cannot be read or is not a
// valid settings file.
AlbumSettings LoadAlbumSettings(const QString& path = QString::fromLatin1(kConfigFileName));

// Writes the texts of `settings` to `path`, replacing the file only once the
// new one is complete. Throws FileError naming the file when it cannot be
// written; the old file then stays as it was.
void StoreAlbumSettings(const AlbumSettings& settings,
                        const QString& path = QString::fromLatin1(kConfigFileName));

}  // namespace corvelle
