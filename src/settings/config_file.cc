#include "settings/config_file.h"

#include <string>

#include <QFile>
#include <QVariant>

#include "platform/directory.h"
#include "settings/config.h"
#include "settings/local_text.h"
#include "settings/xml_serializer.h"

namespace corvelle {

namespace {

// Each stored text of the settings and the Config property that holds it.
// The order of the file's elements is Config's property order, not this
// table's.
struct StoredText {
  const char* property;
  std::string AlbumSettings::*text;
};

constexpr StoredText kStoredTexts[] = {
    {"LastDir", &AlbumSettings::root_folder},
    {"LastMainTemplate", &AlbumSettings::index_template},
    {"LastPictureTemplate", &AlbumSettings::picture_template},
    {"ThumbWidth", &AlbumSettings::width},
    {"ThumbHeight", &AlbumSettings::height},
    {"Cols", &AlbumSettings::columns},
};

}  // namespace

AlbumSettings LoadAlbumSettings(const QString& path) {
  AlbumSettings settings;
  if (!FileExists(QFile::encodeName(path).toStdString())) return settings;
  std::unique_ptr<Config> config = LoadObjectFromXmlFile<Config>(path);
  for (const StoredText& stored : kStoredTexts)
    settings.*stored.text = LocalBytes(config->property(stored.property).toString());
  return settings;
}

void StoreAlbumSettings(const AlbumSettings& settings, const QString& path) {
  Config config;
  for (const StoredText& stored : kStoredTexts)
    config.setProperty(stored.property, LocalText(settings.*stored.text));
  SaveObjectToXmlFile(config, path);
}

}  // namespace corvelle
